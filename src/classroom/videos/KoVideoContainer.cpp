#include "classroom/videos/KoVideoContainer.h"

#include "classroom/videos/KoUserStateView.h"
#include "ui/BackgroundColor.h"
#include "ui/BundleImage.h"
#include "ui/ColorCustom.h"
#include "ui/KoImageView.h"
#include "ui/ViewLayout.h"

#include <QCursor>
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
    setMouseTracking(true);
    installEventFilter(this);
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
    view->setMouseTracking(true);
    view->installEventFilter(this);
}

QPointF KoVideoContainer::cursorPoint() const
{
    return mapFromGlobal(QCursor::pos()).toPointF();
}

void KoVideoContainer::hoverAt(const std::optional<QPointF> &point)
{
    const bool inside = point && hoverArea().contains(*point) && isVisible();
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
    case QEvent::Enter:
        hoverAt(mapFromGlobal(static_cast<QEnterEvent *>(event)->globalPosition()));
        break;
    case QEvent::MouseMove:
        hoverAt(mapFromGlobal(static_cast<QMouseEvent *>(event)->globalPosition()));
        break;
    case QEvent::Leave:
        // Leaving for a view over the picture is not leaving the picture.
        hoverAt(cursorPoint());
        break;
    default:
        break;
    }
    return KoFlippedView::eventFilter(watched, event);
}
