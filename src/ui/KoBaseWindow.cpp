#include "ui/KoBaseWindow.h"

#include "ui/BackgroundColor.h"
#include "ui/KoBaseViewController.h"
#include "ui/WindowEvents.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

Qt::WindowFlags KoBaseWindow::windowFlagsForStyleMask(quint64 styleMask)
{
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
    flags |= (styleMask & Titled) ? Qt::WindowTitleHint : Qt::FramelessWindowHint;
    if (styleMask & Closable)
        flags |= Qt::WindowCloseButtonHint;
    if (styleMask & Miniaturizable)
        flags |= Qt::WindowMinimizeButtonHint;
    return flags;
}

KoBaseWindow::KoBaseWindow(const QRectF &contentRect, Qt::WindowFlags flags)
    : QWidget(nullptr, flags)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    resize(contentRect.size().toSize());
    setUpWindow();
}

KoBaseWindow::~KoBaseWindow()
{
    delete m_contentViewController.data();
}

void KoBaseWindow::setUpWindow()
{
    m_movableByBackground = true;
    BackgroundColor::setBackgroundColor(this, Qt::white);
    centerOnScreen();
}

void KoBaseWindow::centerOnScreen()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QPointF center = QRectF(screen->availableGeometry()).center();
    // Centres the content area; the decorations lie around it.
    setGeometry(QRect(QPointF(center.x() - width() / 2.0, center.y() - height() / 2.0).toPoint(), size()));
}

void KoBaseWindow::setContentView(QWidget *view)
{
    if (m_contentView == view)
        return;
    if (m_contentView) {
        layout()->removeWidget(m_contentView);
        m_contentView->hide();
        m_contentView->setParent(nullptr);
    }
    m_contentView = view;
    if (view) {
        layout()->addWidget(view);
        view->show();
    }
}

void KoBaseWindow::setWindowFlagInPlace(Qt::WindowType flag, bool on)
{
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(flag, on);
    if (flags == windowFlags())
        return;
    overrideWindowFlags(flags);
    if (QWindow *handle = windowHandle())
        handle->setFlags(flags);
}

KoBaseViewController *KoBaseWindow::contentViewController() const
{
    return m_contentViewController;
}

void KoBaseWindow::setContentViewController(KoBaseViewController *controller)
{
    if (controller == m_contentViewController)
        return;
    if (m_contentViewController) {
        setContentView(nullptr);
        // It may be replaced from inside one of its own handlers.
        m_contentViewController->deleteLater();
    }
    m_contentViewController = controller;
    if (controller) {
        controller->setParent(this);
        setContentView(controller->view());
    }
}

void KoBaseWindow::showEvent(QShowEvent *event)
{
    m_closeAnnounced = false;
    QWidget::showEvent(event);
}

void KoBaseWindow::closeEvent(QCloseEvent *event)
{
    const bool byUser = event->spontaneous() || m_closingByUser;
    if (m_shouldClose && !m_shouldClose()) {
        event->ignore();
        return;
    }
    announceClose(byUser);
    event->accept();
}

void KoBaseWindow::announceClose(bool byUser)
{
    if (m_closeAnnounced)
        return;
    m_closeAnnounced = true;
    emit willClose(byUser);
    WindowEvents::instance().announceWindowWillClose(this, byUser);
}

void KoBaseWindow::keyPressEvent(QKeyEvent *event)
{
    if (m_closesOnEscape && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_closingByUser = true;
        close();
        m_closingByUser = false;
        return;
    }
    QWidget::keyPressEvent(event);
}

void KoBaseWindow::mousePressEvent(QMouseEvent *event)
{
    if (!m_movableByBackground || event->button() != Qt::LeftButton || !isWindow()) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The move waits for the pointer to travel with the button held, so a
    // click leaves the window where it is.
    m_drag = Drag::Pressed;
    m_pressPosition = event->globalPosition().toPoint();
}

void KoBaseWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (m_drag == Drag::None || !(event->buttons() & Qt::LeftButton)) {
        m_drag = Drag::None;
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint pointer = event->globalPosition().toPoint();
    if (m_drag == Drag::Pressed) {
        if ((pointer - m_pressPosition).manhattanLength() < QApplication::startDragDistance())
            return;
        // The window follows the pointer from here on, by the pointer's travel.
        // It moves itself wherever windows can place themselves: the pointer
        // stays with the window while the button is held, so the release ends
        // the move, even when it comes in the same burst as this motion (a
        // quick drag, a remote-desktop tool, a busy moment). A move handed to
        // the window manager would start after such a release and leave the
        // window stuck to the pointer. Only where windows cannot place
        // themselves (Wayland) does the compositor move it, and it starts a
        // move only while the button is held.
        if (!canPlaceItself()) {
            m_drag = Drag::None;
            if (windowHandle())
                windowHandle()->startSystemMove();
            return;
        }
        m_drag = Drag::MovingHere;
        m_dragOffset = m_pressPosition - pos();
    }
    move(pointer - m_dragOffset);
}

bool KoBaseWindow::canPlaceItself()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void KoBaseWindow::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag = Drag::None;
    QWidget::mouseReleaseEvent(event);
}
