#pragma once

#include <QPoint>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>

class KoBaseViewController;

// The base window: white, opens centred on the primary screen, and can be
// dragged by any part of its background. Every close that goes through is
// reported first by willClose() and by the program-wide
// WindowEvents::windowWillClose(). The report belongs to the close, never to
// the destructor: whoever deletes a window on screen closes it first, while
// everything that may hear the report is still whole.
class KoBaseWindow : public QWidget
{
    Q_OBJECT

public:
    // The window styles of a window controller, combined as a bit mask.
    enum StyleMask : quint64 {
        Titled = 1,
        Closable = 2,
        Miniaturizable = 4,
        Resizable = 8,
        DefaultStyle = Titled | Closable | Miniaturizable | Resizable,
    };

    // The window flags for a style mask. There is never a maximise button.
    static Qt::WindowFlags windowFlagsForStyleMask(quint64 styleMask);

    KoBaseWindow(const QRectF &contentRect, Qt::WindowFlags flags);
    ~KoBaseWindow() override;

    void setUpWindow();
    void centerOnScreen();
    // Turns one window flag on or off, also while the window is on screen:
    // the usual way would re-create, and so hide, a window that is shown.
    void setWindowFlagInPlace(Qt::WindowType flag, bool on);

    // The widget filling the window; the window does not take ownership.
    QWidget *contentView() const { return m_contentView; }
    void setContentView(QWidget *view);

    // Shows the controller's view as the content and takes ownership of the
    // controller; a previous one is deleted.
    KoBaseViewController *contentViewController() const;
    virtual void setContentViewController(KoBaseViewController *controller);

    bool isMovableByWindowBackground() const { return m_movableByBackground; }
    void setMovableByWindowBackground(bool movable) { m_movableByBackground = movable; }
    // Escape closes the window as the student's close (off by default).
    void setClosesOnEscape(bool closes) { m_closesOnEscape = closes; }
    // Asked before every close; a false answer keeps the window open.
    void setShouldClose(std::function<bool()> shouldClose) { m_shouldClose = std::move(shouldClose); }

signals:
    // byUser: the student closed it rather than the program.
    void willClose(bool byUser);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void announceClose(bool byUser);
    // Whether a window may move itself on this platform.
    static bool canPlaceItself();

    QPointer<QWidget> m_contentView;
    QPointer<KoBaseViewController> m_contentViewController;
    std::function<bool()> m_shouldClose;
    bool m_movableByBackground = true;
    bool m_closesOnEscape = false;
    bool m_closingByUser = false;
    // A window reports its close once per showing.
    bool m_closeAnnounced = true;
    // A press on the background moves the window once the pointer has
    // travelled the drag distance with the button held, by the pointer's
    // travel from there.
    enum class Drag { None, Pressed, MovingHere };
    Drag m_drag = Drag::None;
    QPoint m_pressPosition;
    QPoint m_dragOffset;
};
