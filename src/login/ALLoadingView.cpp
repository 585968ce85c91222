/*
 * Draws a loading ring that spins while its stroke grows and shrinks, then stops in a result
 * colour. start() clears any previous run and calls loading(), which builds the ring path and
 * starts two endless animations. Every animation is registered under a key in m_animations, and a
 * newer one under the same key replaces the older. Each animation's value lands in m_rotation or
 * m_strokeEnd, and paintEvent draws from those two fields.
 */
#include "login/ALLoadingView.h"

#include "ui/BezierPathQuartzUtilities.h"
#include "ui/ViewLayout.h"

#include <QPainter>
#include <QPen>
#include <QtMath>

#include <cmath>

const QString ALLoadingView::kRotationAnimationKey = QStringLiteral("rotaionAniamtion");
const QString ALLoadingView::kStrokeEndAnimationKey = QStringLiteral("strokeEndAniamtion");
const QString ALLoadingView::kShakeAnimationKey = QStringLiteral("shakeAnimation");

namespace {
// Half of one stroke cycle: the stroke grows for 3 s and shrinks for 3 s.
constexpr int kStrokeEndMs = 3000;
constexpr int kLoadingTurnMs = 1500;
constexpr int kShakeMs = 100;
constexpr int kShakeRepeats = 4;
} // namespace

ALLoadingView::ALLoadingView(QWidget *parent)
    : QWidget(parent)
{
    setUp();
}

ALLoadingView::ALLoadingView(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    ViewLayout::setFrame(this, frame);
    setUp();
}

// Mouse events pass through the view to whatever lies under it.
void ALLoadingView::setUp()
{
    m_loadingColor = Qt::cyan;
    m_successColor = Qt::green;
    m_errorColor = Qt::red;
    m_exclamationColor = QColor(128, 0, 128);
    m_lineWidth = 2;
    m_radius = 50;
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ALLoadingView::start()
{
    reset();
    loading();
}

// With the ring path emptied, paintEvent draws nothing until loading() builds the path again.
void ALLoadingView::reset()
{
    m_ringPath.reset();
    removeAllAnimations();
    update();
}

void ALLoadingView::loading()
{
    // The ring sits in a square of 2 × radius + line width, centred in the view.
    const double side = 2 * m_radius + m_lineWidth;
    // With the defaults, side = 2 × 50 + 2 = 102 and the ring's radius is 51, so the outer edge of
    // the stroke reaches 52 px from the centre. The centre comes from the view's size at this
    // moment.
    const double ringRadius = side / 2;
    const QPointF center = QRectF(rect()).center();
    QPainterPath circle;
    circle.moveTo(center + QPointF(ringRadius, 0));
    // A negative sweep runs clockwise on screen.
    circle.arcTo(QRectF(center - QPointF(ringRadius, ringRadius), QSizeF(side, side)), 0, -360);
    m_ringPath = BezierPathQuartzUtilities::quartzPath(circle);
    m_ringColor = m_loadingColor;

    // The stroke grows to the full ring and back again, without end.
    auto *strokeEnd = new QVariantAnimation(this);
    // The stroke goes 0 → 1 by 3000 ms and back to 0 by 6000 ms. A loop count of -1 repeats it
    // until it is stopped.
    strokeEnd->setDuration(2 * kStrokeEndMs);
    strokeEnd->setStartValue(0.0);
    strokeEnd->setKeyValueAt(0.5, 1.0);
    strokeEnd->setEndValue(0.0);
    strokeEnd->setLoopCount(-1);
    connect(strokeEnd, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_strokeEnd = value.toReal();
        update();
    });
    addAnimation(kStrokeEndAnimationKey, strokeEnd);
    addRotationAnimation(kLoadingTurnMs);
    update();
}

void ALLoadingView::addRotationAnimation(int durationMs)
{
    // One full turn, 0 to 2π radians, for each durationMs. loading() passes 1500 ms.
    auto *rotation = new QVariantAnimation(this);
    rotation->setDuration(durationMs);
    rotation->setStartValue(0.0);
    rotation->setEndValue(2 * M_PI);
    rotation->setLoopCount(-1);
    connect(rotation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_rotation = value.toReal();
        update();
    });
    addAnimation(kRotationAnimationKey, rotation);
}

// Results other than the three cases only stop the animations and keep the current ring colour.
void ALLoadingView::endAnimationWithResult(int result)
{
    removeAllAnimations();
    switch (result) {
    case Success:
        m_ringColor = m_successColor;
        success();
        break;
    case Error:
        m_ringColor = m_errorColor;
        error();
        break;
    case Exclamation:
        m_ringColor = m_exclamationColor;
        exclamationMark();
        break;
    default:
        break;
    }
    update();
}

// Swings between -15° and +15° in 200 ms, four times, so 800 ms in all. It writes the same
// m_rotation as the spin.
void ALLoadingView::shake()
{
    auto *shake = new QVariantAnimation(this);
    shake->setDuration(2 * kShakeMs);
    shake->setStartValue(-M_PI / 12);
    shake->setKeyValueAt(0.5, M_PI / 12);
    shake->setEndValue(-M_PI / 12);
    shake->setLoopCount(kShakeRepeats);
    connect(shake, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_rotation = value.toReal();
        update();
    });
    addAnimation(kShakeAnimationKey, shake);
}

// Animations that stopped and deleted themselves leave null pointers in the map, and those keys
// are skipped.
QStringList ALLoadingView::animationKeys() const
{
    QStringList keys;
    for (auto it = m_animations.cbegin(); it != m_animations.cend(); ++it) {
        if (it.value())
            keys.append(it.key());
    }
    return keys;
}

// Each animation is started with DeleteWhenStopped, so it frees itself when it ends. The QPointer
// in the map then turns null.
void ALLoadingView::addAnimation(const QString &key, QVariantAnimation *animation)
{
    if (QPointer<QVariantAnimation> previous = m_animations.take(key))
        previous->deleteLater();
    m_animations.insert(key, animation);
    connect(animation, &QVariantAnimation::finished, this, [this, animation] { animationDidStop(animation, true); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// The map is copied before it is cleared, so the loop works on a snapshot.
void ALLoadingView::removeAllAnimations()
{
    const auto animations = m_animations;
    m_animations.clear();
    for (const QPointer<QVariantAnimation> &animation : animations) {
        if (!animation)
            continue;
        // Disconnecting first keeps finished, which stop() emits, from reaching animationDidStop.
        animation->disconnect(this);
        animation->stop();
    }
    // A removed animation leaves the view as it was before it started.
    m_rotation = 0;
    m_strokeEnd = 1;
}

void ALLoadingView::animationDidStop(QVariantAnimation *animation, bool finished)
{
    Q_UNUSED(finished);
    if (animation->property(kALAnimationKey).toString() == QLatin1String("needShake"))
        shake();
}

// m_rotation is in radians and is turned around the view's centre.
void ALLoadingView::paintEvent(QPaintEvent *)
{
    if (!m_ringPath)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF center = QRectF(rect()).center();
    painter.translate(center);
    painter.rotate(qRadiansToDegrees(m_rotation));
    painter.translate(-center);

    QPen pen(m_ringColor, m_lineWidth);
    pen.setCapStyle(Qt::FlatCap);
    const qreal length = m_ringPath->length();
    if (m_strokeEnd <= 0)
        return;
    // The dash pattern is in units of the pen width. With a 320 px ring, width 2 and a stroke end
    // of 0.5, the dash is 80 units and the gap 160 units, so half the ring is drawn.
    if (m_strokeEnd < 1 && length > 0) {
        // Only the first part of the ring, as far as the stroke end has come.
        pen.setDashPattern({m_strokeEnd * length / m_lineWidth, length / m_lineWidth});
    }
    painter.strokePath(*m_ringPath, pen);
}
