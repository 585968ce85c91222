#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class KoProgressHUD;

// The base of the interface's view controllers. It owns one view, made on
// first use by loadView() (a white 300 × 450 KoFlippedView unless a subclass
// makes another), and calls setUpWindow() each time that view appears, when
// it is already inside its window or popover. It also carries the toast and
// the spinner every screen uses.
class KoBaseViewController : public QObject
{
    Q_OBJECT

public:
    // How long a toast of showHudInformationWithText() stays.
    static constexpr double kInformationSeconds = 1.0;
    static constexpr int kDefaultViewWidth = 300;
    static constexpr int kDefaultViewHeight = 450;

    explicit KoBaseViewController(QObject *parent = nullptr);
    ~KoBaseViewController() override;

    // The view, loaded on first use. The controller deletes it with itself.
    QWidget *view();
    bool isViewLoaded() const { return !m_view.isNull(); }

    // Replaces any spinner by a new one over the view. The text is not shown.
    void showHudProcessWithText(const QString &text);
    // Hides the spinner, if any; from any thread (queued to the main thread).
    void hideHud();
    // Hides the spinner, then shows the text for a second (nothing for an
    // empty text). Toasts shown in quick succession stack.
    void showHudInformationWithText(const QString &text);
    // The current spinner, kept (hidden) after hideHud() until the next one.
    KoProgressHUD *HUD2() const;

protected:
    virtual void loadView();
    // Runs once the view is loaded. Subclasses call the base first.
    virtual void viewDidLoad();
    // Runs each time the view appears; calls setUpWindow().
    virtual void viewDidAppear();
    // Styles the window or popover that shows the view.
    virtual void setUpWindow();

    void setView(QWidget *view);
    // For a view shown in a window of its own: hides the window's title and
    // fixes the window to the view's size. Answers that window, or none while
    // the view is not inside one.
    QWidget *fixWindowToView();
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_view;
    QPointer<KoProgressHUD> m_hud2;
};
