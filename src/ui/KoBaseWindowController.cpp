/*
 * Builds the window in the constructor and wires it back to the controller. The window's close
 * veto asks windowShouldClose(), and its willClose signal is forwarded as windowWillClose.
 * didCreate then fixes the window's size, centres it and brings it to the front.
 */
#include "ui/KoBaseWindowController.h"

KoBaseWindowController::KoBaseWindowController(QObject *parent)
    : KoBaseWindowController(QRectF(0, 0, kDefaultWidth, kDefaultHeight), parent)
{
}

KoBaseWindowController::KoBaseWindowController(const QRectF &contentRect, QObject *parent)
    : KoBaseWindowController(contentRect, KoBaseWindow::DefaultStyle, parent)
{
}

KoBaseWindowController::KoBaseWindowController(const QRectF &contentRect, quint64 styleMask, QObject *parent)
    : QObject(parent)
    , m_window(new KoBaseWindow(contentRect, KoBaseWindow::windowFlagsForStyleMask(styleMask)))
    , m_initialContentSize(contentRect.size())
{
    // No title text over the native decorations.
    m_window->setWindowTitle(QString());
    // The lambda captures this, so the destructor clears it before closing the window.
    m_window->setShouldClose([this] { return windowShouldClose(); });
    connect(m_window, &KoBaseWindow::willClose, this, &KoBaseWindowController::windowWillClose);
}

KoBaseWindowController::~KoBaseWindowController()
{
    if (m_window) {
        // Clearing the veto first means no windowShouldClose answer can keep the window open while
        // the controller is being destroyed. The close still emits willClose if the window was
        // showing.
        m_window->setShouldClose(nullptr);
        m_window->close();
        delete m_window.data();
    }
}

void KoBaseWindowController::didCreate()
{
    setWindowContentSize(m_initialContentSize);
    m_window->centerOnScreen();
    showWindow();
}

void KoBaseWindowController::setWindowContentSize(const QSizeF &size)
{
    // toSize rounds each side to the nearest integer, for example 300.6 × 450.4 becomes 301 × 450.
    const QSize rounded = size.toSize();
    m_window->setMinimumSize(rounded);
    m_window->setMaximumSize(rounded);
}

void KoBaseWindowController::showWindow()
{
    warnIfNotCreated(metaObject()->className());
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void KoBaseWindowController::close()
{
    if (m_window)
        m_window->close();
}

bool KoBaseWindowController::windowShouldClose()
{
    return true;
}

KoBaseViewController *KoBaseWindowController::contentViewController() const
{
    return m_window ? m_window->contentViewController() : nullptr;
}

void KoBaseWindowController::setContentViewController(KoBaseViewController *controller)
{
    m_window->setContentViewController(controller);
}
