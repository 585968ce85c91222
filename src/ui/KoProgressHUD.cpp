/*
 * Implements an overlay that covers its parent view with a rounded bezel holding a spinner, a
 * wrapped label, or both. Three timers drive it: the spin timer advances the spinner while the HUD
 * is shown in indeterminate mode, the single-shot hide timer starts an animated hide, and the fade
 * animation moves the opacity used by every paint. m_showing is the shared state: showing sets it,
 * hiding clears it, and the end of a fade finishes hiding only while it is still clear. An event
 * filter on the parent keeps the overlay the same size as the parent.
 */
#include "ui/KoProgressHUD.h"

#include "ui/FontCustom.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
const qreal kCornerRadius = 5;
const qreal kSpacing = 4;
const int kSpokes = 12;
const int kSpinIntervalMs = 80;
const int kTextFlags = Qt::AlignCenter | Qt::TextWordWrap;
} // namespace

KoProgressHUD::KoProgressHUD(QWidget *view)
    : QWidget(view)
    , m_labelFont(FontCustom::boldSystemFontOfSize(16))
{
    Q_ASSERT(view);
    // Only the bezel is painted, so the parent shows through the rest of the overlay.
    setAttribute(Qt::WA_TranslucentBackground);
    setGeometry(view->rect());
    // The filter re-fits the overlay after each later resize of the parent.
    view->installEventFilter(this);
    // Starts hidden; showAnimated makes it visible.
    hide();

    m_spinTimer.setInterval(kSpinIntervalMs);
    connect(&m_spinTimer, &QTimer::timeout, this, [this] {
        // The step cycles through 0 to 11, one step per spoke.
        m_spinStep = (m_spinStep + 1) % kSpokes;
        update();
    });
    m_hideTimer.setSingleShot(true);
    connect(&m_hideTimer, &QTimer::timeout, this, [this] { hideAnimated(true); });
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_opacity = value.toReal();
        update();
    });
    // A fade-in ends with m_showing still set and does nothing; only a finished fade-out completes
    // the hide.
    connect(&m_fade, &QVariantAnimation::finished, this, [this] {
        if (!m_showing)
            finishHiding();
    });
}

KoProgressHUD *KoProgressHUD::showHUDAddedTo(QWidget *view, bool animated)
{
    auto *hud = new KoProgressHUD(view);
    hud->showAnimated(animated);
    return hud;
}

void KoProgressHUD::setMode(Mode mode)
{
    m_mode = mode;
    updateSpinner();
    update();
}

void KoProgressHUD::setLabelText(const QString &text)
{
    m_labelText = text;
    update();
}

void KoProgressHUD::setLabelFont(const QFont &font)
{
    m_labelFont = font;
    update();
}

void KoProgressHUD::setLabelColor(const QColor &color)
{
    m_labelColor = color;
    update();
}

void KoProgressHUD::setBezelColor(const QColor &color)
{
    m_bezelColor = color;
    update();
}

void KoProgressHUD::setMargin(qreal margin)
{
    m_margin = margin;
    update();
}

void KoProgressHUD::showAnimated(bool animated)
{
    // Cancels any pending delayed hide, so showing again keeps the HUD up.
    m_hideTimer.stop();
    m_showing = true;
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    // Raising puts the HUD above sibling widgets added since it was created.
    raise();
    show();
    updateSpinner();
    // The fade starts from the current opacity, so showing during a fade-out reverses it from
    // where it stands.
    fadeTo(1, animated ? kFadeMs : 0);
}

void KoProgressHUD::hideAnimated(bool animated)
{
    m_hideTimer.stop();
    // Repeated hides, or a hide before any show, change nothing.
    if (!m_showing)
        return;
    m_showing = false;
    // An invisible HUD has nothing to fade, so it finishes hiding at once.
    if (animated && isVisible())
        fadeTo(0, kFadeMs);
    else
        finishHiding();
}

void KoProgressHUD::hideAfterDelay(double seconds)
{
    // 1.5 s gives 1500 ms, and a negative delay gives 0 ms. A new call restarts the timer and
    // replaces any earlier pending hide.
    m_hideTimer.start(std::max(0, int(std::lround(seconds * 1000))));
}

int KoProgressHUD::pendingHideDelayMs() const
{
    // Returns −1 when no delayed hide is pending.
    return m_hideTimer.isActive() ? m_hideTimer.interval() : -1;
}

void KoProgressHUD::fadeTo(qreal opacity, int durationMs)
{
    // Stopping the running fade does not emit finished, so an interrupted fade-out never completes
    // a hide.
    m_fade.stop();
    // A zero duration sets the opacity directly and emits no finished, which is why an unanimated
    // hide calls finishHiding itself.
    if (durationMs <= 0) {
        m_opacity = opacity;
        update();
        return;
    }
    m_fade.setStartValue(m_opacity);
    m_fade.setEndValue(opacity);
    m_fade.setDuration(durationMs);
    m_fade.start();
}

void KoProgressHUD::finishHiding()
{
    m_fade.stop();
    m_opacity = 0;
    hide();
    // m_showing is already clear here, so this stops the spinner.
    updateSpinner();
    emit hidden();
    // The hidden signal is emitted before removal, so listeners still see the HUD attached.
    if (m_removeFromSuperViewOnHide)
        removeFromSuperview();
}

void KoProgressHUD::removeFromSuperview()
{
    // Clears the state and stops every timer and the fade, so nothing fires on the HUD between
    // detaching and deletion.
    m_showing = false;
    m_hideTimer.stop();
    m_fade.stop();
    m_spinTimer.stop();
    hide();
    // Must come before setParent(nullptr), which would make parentWidget() null and leave the
    // filter installed on the old parent.
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    setParent(nullptr);
    deleteLater();
}

void KoProgressHUD::updateSpinner()
{
    if (m_showing && m_mode == Mode::Indeterminate)
        m_spinTimer.start();
    else
        m_spinTimer.stop();
}

QSizeF KoProgressHUD::labelSize() const
{
    if (m_labelText.isEmpty())
        return {};
    // Wraps at the HUD width less four margins, never below 1; the 1e6 height is effectively
    // unbounded.
    const qreal maxWidth = std::max<qreal>(1, width() - 4 * m_margin);
    return QFontMetricsF(m_labelFont).boundingRect(QRectF(0, 0, maxWidth, 1e6), kTextFlags, m_labelText).size();
}

QRectF KoProgressHUD::bezelRect() const
{
    const QSizeF label = labelSize();
    QSizeF content = label;
    // Indeterminate mode stacks the spinner above the label. For example, a 120 × 20 label gives
    // content max(120, kSpinnerSize) wide and kSpinnerSize + 4 + 20 high. Determinate content is
    // the label alone.
    if (m_mode == Mode::Indeterminate) {
        content.setWidth(std::max<qreal>(label.width(), kSpinnerSize));
        content.setHeight(kSpinnerSize + (label.isEmpty() ? 0 : kSpacing + label.height()));
    }
    const QSizeF box(content.width() + 2 * m_margin, content.height() + 2 * m_margin);
    // The margin pads the content on every side, and the bezel is centred in the HUD.
    return QRectF(QPointF((width() - box.width()) / 2, (height() - box.height()) / 2), box);
}

bool KoProgressHUD::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void KoProgressHUD::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The fade opacity applies to the bezel, the spinner and the label alike.
    painter.setOpacity(m_opacity);

    const QRectF box = bezelRect();
    QPainterPath path;
    path.addRoundedRect(box, kCornerRadius, kCornerRadius);
    painter.fillPath(path, m_bezelColor);

    const QRectF content = box.adjusted(m_margin, m_margin, -m_margin, -m_margin);
    qreal labelTop = content.top();
    if (m_mode == Mode::Indeterminate) {
        paintSpinner(painter, QRectF(content.center().x() - kSpinnerSize / 2.0, content.top(), kSpinnerSize,
                                     kSpinnerSize));
        // The label starts kSpacing below the spinner.
        labelTop += kSpinnerSize + kSpacing;
    }
    if (!m_labelText.isEmpty()) {
        painter.setFont(m_labelFont);
        painter.setPen(m_labelColor);
        // The label fills the content area from labelTop down, wrapped and centred with the same
        // flags used to measure it.
        painter.drawText(QRectF(content.left(), labelTop, content.width(), content.bottom() - labelTop), kTextFlags,
                         m_labelText);
    }
}

void KoProgressHUD::paintSpinner(QPainter &painter, const QRectF &rect) const
{
    const qreal radius = rect.width() / 2;
    painter.save();
    painter.translate(rect.center());
    QPen pen(m_labelColor, 3, Qt::SolidLine, Qt::RoundCap);
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke at the current step is the brightest; the ones behind it fade.
        const int age = (m_spinStep - i + kSpokes) % kSpokes;
        QColor color = m_labelColor;
        // At step 3, spoke 3 has age 0 and full alpha, spoke 2 has age 1 and 11/12 of it, and
        // spoke 4 has age 11 and 1/12 of it.
        color.setAlphaF(float(color.alphaF() * (1.0 - age / double(kSpokes))));
        pen.setColor(color);
        painter.setPen(pen);
        painter.save();
        // With 12 spokes, each one is turned a further 30°.
        painter.rotate(i * 360.0 / kSpokes);
        // Each spoke runs from 45% to 95% of the spinner's radius, leaving the centre empty.
        painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius * 0.95));
        painter.restore();
    }
    painter.restore();
}
