#pragma once

#include "ui/KoBaseWindow.h"
#include "ui/KoCreatable.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>

// The base of the window controllers. Made with create<T>(), it returns with
// its window built, sized by setWindowContentSize(), centred, shown and in
// front: subclasses that set their content view controller afterwards do so on
// a visible window. The controller owns its window and its content view
// controller.
class KoBaseWindowController : public QObject, public KoCreatable
{
    Q_OBJECT

public:
    static constexpr int kDefaultWidth = 300;
    static constexpr int kDefaultHeight = 450;

    explicit KoBaseWindowController(QObject *parent = nullptr);
    explicit KoBaseWindowController(const QRectF &contentRect, QObject *parent = nullptr);
    KoBaseWindowController(const QRectF &contentRect, quint64 styleMask, QObject *parent = nullptr);
    ~KoBaseWindowController() override;

    KoBaseWindow *window() const { return m_window; }

    KoBaseViewController *contentViewController() const;
    // Shows the controller's view as the window's content; the window (and so
    // this controller) owns it, and a previous one is deleted.
    void setContentViewController(KoBaseViewController *controller);

    // Fixes the window's content size (minimum = maximum), so it cannot be resized.
    virtual void setWindowContentSize(const QSizeF &size);

    void showWindow();
    // Closes the window as the program's own close.
    void close();

signals:
    // The window is about to close; byUser: the student closed it.
    void windowWillClose(bool byUser);

protected:
    // Asked before the window closes; false keeps it open.
    virtual bool windowShouldClose();
    void didCreate() override;

private:
    QPointer<KoBaseWindow> m_window;
    QSizeF m_initialContentSize;
};
