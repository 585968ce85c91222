/*
 * setUpSubViews builds the logo, the small picture and the row of buttons; every resize moves them
 * again. Hover is tracked in the row's coordinates and arrives two ways: the bar's own mouse
 * moves, and an event filter on each button. The delegate is kept as a raw pointer, paired with a
 * QPointer when it is also a QObject.
 */
#include "home/KoMainNaviView.h"

#include "home/KoMainNaviViewDelegate.h"
#include "ui/BackgroundColor.h"
#include "ui/BundleImage.h"
#include "ui/ColorCustom.h"
#include "ui/KoHoverButton.h"
#include "ui/KoLogoImageView.h"

#include <QMouseEvent>

const QStringList KoMainNaviView::kButtonNames = {QStringLiteral("naviRefresh"), QStringLiteral("naviMenu"),
                                                  QStringLiteral("naviHelp"), QStringLiteral("naviTopic")};

KoMainNaviView::KoMainNaviView(QWidget *parent)
    : KoFlippedView(parent)
{
}

void KoMainNaviView::setDelegate(KoMainNaviViewDelegate *delegate)
{
    m_delegate = delegate;
    // Only a delegate that is a QObject can be watched for destruction; any other delegate is
    // answered as stored.
    m_delegateObject = dynamic_cast<QObject *>(delegate);
    m_delegateIsObject = !m_delegateObject.isNull();
}

KoMainNaviViewDelegate *KoMainNaviView::delegate() const
{
    // A QObject delegate that has been destroyed yields null, so a click then reaches no one.
    if (m_delegateIsObject && m_delegateObject.isNull())
        return nullptr;
    return m_delegate;
}

void KoMainNaviView::naviActions(KoBaseButton *button)
{
    if (KoMainNaviViewDelegate *target = delegate())
        target->mainNaviView(this, button);
}

void KoMainNaviView::setUpSubViews()
{
    KoFlippedView::setUpSubViews();
    BackgroundColor::setBackgroundColor(this, ColorCustom::rgbColor(73, 66, 67));
    setMouseTracking(true);

    m_logoView = new KoLogoImageView(this);

    m_buttonView = ::create<KoFlippedView>(this);
    BackgroundColor::setBackgroundColor(m_buttonView, Qt::transparent);
    const int count = int(kButtonNames.size());
    // For four buttons the row is 4×30 + 3×15 = 165 wide and 30 high.
    m_buttonView->resize(count * kButtonSize + (count - 1) * kButtonSpacing, kButtonSize);
    for (int i = 0; i < count; ++i) {
        const QString &name = kButtonNames.at(i);
        auto *button = new KoHoverButton(m_buttonView);
        button->setImageScaling(KoImageView::Scaling::AxesIndependently);
        button->setHighlightsWhenPressed(false);
        button->setShowsAlternateImageWhenPressed(true);
        button->setNormalImage(BundleImage::imageNamed(name + QStringLiteral("Normal")));
        button->setAlternateImage(BundleImage::imageNamed(name + QStringLiteral("press")));
        button->setHoverImage(BundleImage::imageNamed(name + QStringLiteral("Hover")));
        // The tag is the index into kButtonNames, and it is what the delegate receives.
        button->setTag(i);
        button->setCursor(Qt::PointingHandCursor);
        button->addTarget(this, &KoMainNaviView::naviActions);
        // Moves over a child do not reach the bar; the button reports them.
        button->setMouseTracking(true);
        button->installEventFilter(this);
        // Places buttons from the right edge: i=0 gets x=135, i=3 gets x=0, so refresh sits
        // rightmost.
        const int right = m_buttonView->width() - i * (kButtonSize + kButtonSpacing);
        button->setGeometry(right - kButtonSize, 0, kButtonSize, kButtonSize);
        m_buttons.append(button);
    }

    m_cuteIconView = new KoImageView(this);
    m_cuteIconView->setImage(BundleImage::imageNamed(QStringLiteral("cuteicon")));
    m_cuteIconView->resize(kButtonSize, kButtonSize);
    // Laid out once here; after that only resizeEvent lays out again.
    layoutSubViews();
}

void KoMainNaviView::resizeEvent(QResizeEvent *event)
{
    KoFlippedView::resizeEvent(event);
    layoutSubViews();
}

void KoMainNaviView::layoutSubViews()
{
    // Skips layout until setUpSubViews has created the subviews.
    if (!m_buttonView)
        return;
    m_logoView->setGeometry(0, 0, kLogoWidth, height());
    const int rowX = width() - kRightMargin - m_buttonView->width();
    // Centres the row vertically. At height 75: (75−30)/2 = 22.5, which qRound makes 23.
    m_buttonView->move(rowX, qRound((height() - m_buttonView->height()) / 2.0));
    // The picture sits one margin left of the row: x = rowX − 15 − 30.
    m_cuteIconView->move(rowX - kRightMargin - kButtonSize, qRound((height() - kButtonSize) / 2.0));
}

void KoMainNaviView::mouseMoveEvent(QMouseEvent *event)
{
    // Maps the point into the row's coordinates, the same ones the buttons' geometry uses.
    hoverAt(m_buttonView->mapFrom(this, event->position()));
    KoFlippedView::mouseMoveEvent(event);
}

bool KoMainNaviView::eventFilter(QObject *watched, QEvent *event)
{
    auto *button = qobject_cast<KoHoverButton *>(watched);
    if (button && (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter))
        hoverAt(QRectF(button->geometry()).center());
    return KoFlippedView::eventFilter(watched, event);
}

void KoMainNaviView::hoverAt(const QPointF &rowPoint)
{
    for (KoHoverButton *button : m_buttons) {
        if (QRectF(button->geometry()).contains(rowPoint))
            button->hoverState();
        else
            button->normalState();
    }
}

void KoMainNaviView::leaveEvent(QEvent *event)
{
    for (KoHoverButton *button : m_buttons)
        button->normalState();
    KoFlippedView::leaveEvent(event);
}
