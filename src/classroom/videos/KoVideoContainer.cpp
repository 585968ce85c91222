#include "classroom/videos/KoVideoContainer.h"

#include "classroom/videos/KoUserStateView.h"
#include "ui/BackgroundColor.h"
#include "ui/BundleImage.h"
#include "ui/ColorCustom.h"
#include "ui/KoImageView.h"
#include "ui/ViewLayout.h"

#include <QEnterEvent>
#include <QMouseEvent>

KoVideoContainer::KoVideoContainer(bool isLocalUser, QWidget *parent)
    : KoFlippedView(parent)
    , m_isLocalUser(isLocalUser)
{
    m_hideTimer.setSingleShot(true);
    m_hideTimer.setInterval(kHideDelayMs);
    connect(&m_hideTimer, &QTimer::timeout, this, [this] {
        if (m_mouseAction)
            m_mouseAction(false);
    });
}

void KoVideoContainer::setUpSubViews()
{
    KoFlippedView::setUpSubViews();
    BackgroundColor::setBackgroundColor(this, ColorCustom::rgbColor(225, 225, 225));
    m_videoIcon = new KoImageView(this);
    m_videoIcon->setImage(BundleImage::imageNamed(QStringLiteral("video_no_signal")));
    m_userStateView = ::create<KoUserStateView>(m_isLocalUser, this);
    m_userStateView->setPrefix(m_isLocalUser ? QStringLiteral("学生：") : QStringLiteral("老师："));
}

void KoVideoContainer::setMouseAction(MouseAction action)
{
    m_mouseAction = std::move(action);
    if (m_mouseAction)
        watchHover(this);
}

void KoVideoContainer::resizeEvent(QResizeEvent *)
{
    ViewLayout::setFrame(m_videoIcon, QRectF((width() - 182) * 0.5, 80.5, 182, 64));
    m_userStateView->setGeometry(0, kVideoHeight, width(), kStripHeight);
}

void KoVideoContainer::addVideoView(QWidget *view)
{
    view->setParent(this);
    view->setGeometry(0, 0, 300, kVideoHeight);
    view->stackUnder(m_userStateView);
    view->show();
}

void KoVideoContainer::addHoverWatchedView(QWidget *view)
{
    watchHover(view);
}

void KoVideoContainer::watchHover(QWidget *widget)
{
    // Crossing from one child to another reaches neither the tile nor the
    // pointer's former child with a position, so every widget under the
    // pointer reports its moves, including children added later.
    QList<QWidget *> widgets = widget->findChildren<QWidget *>();
    widgets.append(widget);
    for (QWidget *watched : std::as_const(widgets)) {
        watched->setMouseTracking(true);
        watched->installEventFilter(this);
    }
}

bool KoVideoContainer::isOverPicture(const QPointF &point) const
{
    // Pixels 0 to 224 from the top: row 225 is the strip's.
    return point.x() >= 0 && point.x() < width() && point.y() >= 0 && point.y() < kVideoHeight;
}

void KoVideoContainer::hoverAt(const std::optional<QPointF> &point)
{
    const bool inside = point && isOverPicture(*point) && isVisible();
    if (inside == m_mouseInside)
        return;
    m_mouseInside = inside;
    if (inside)
        mouseEnteredArea();
    else
        mouseExitedArea();
}

void KoVideoContainer::mouseEnteredArea()
{
    if (!m_userStateView->isTrackingAreaEnable())
        return;
    m_hideTimer.stop();
    if (m_mouseAction)
        m_mouseAction(true);
}

void KoVideoContainer::mouseExitedArea()
{
    if (!m_mouseAction || !m_userStateView->isTrackingAreaEnable())
        return;
    m_hideTimer.start();
}

bool KoVideoContainer::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_mouseAction || !watched->isWidgetType())
        return KoFlippedView::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (QObject *child = static_cast<QChildEvent *>(event)->child(); child->isWidgetType())
            watchHover(static_cast<QWidget *>(child));
        break;
    case QEvent::Enter:
        hoverAt(mapFromGlobal(static_cast<QEnterEvent *>(event)->globalPosition()));
        break;
    case QEvent::MouseMove:
        hoverAt(mapFromGlobal(static_cast<QMouseEvent *>(event)->globalPosition()));
        break;
    case QEvent::Leave:
        // A leave carries no position. When the pointer went on to another
        // watched view (a child of the tile, the tile itself, the panel), that
        // view's enter or move follows at once and tells where it is.
        hoverAt(std::nullopt);
        break;
    default:
        break;
    }
    return KoFlippedView::eventFilter(watched, event);
}
