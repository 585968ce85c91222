#pragma once

#include "ui/KoBaseViewController.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>

class KoBaseButton;
class KoFlippedView;
class KoGradientView;
class KoLabel;

// The question-and-notice dialog: a coloured header with a title, a centred
// text (or a view of the caller's) and a row of buttons. It reports the
// button that ended it through clickButtonBlock: 1..n for the buttons in the
// order given, 0 for the close button (also Escape and the window manager's
// close); the callback runs first, then the dialog closes itself. Without a
// close button the dialog ends only through one of its buttons.
//
// Show it with KoModalWindow::presentViewControllerAsModalWindow(); the
// window then owns it. The caller keeps no reference.
class KoTipsViewController : public KoBaseViewController
{
    Q_OBJECT

public:
    static const QString kDefaultTitle;
    static constexpr int kCloseTag = 0;

    explicit KoTipsViewController(QObject *parent = nullptr);

    // A dialog (of the requested class) with the title ("提示" when none or
    // empty), the text and one button per title in list order.
    template<class T = KoTipsViewController>
    static T *tipsViewConttrollerWithTitle(const QString &title, const QString &info, const QStringList &buttonTitles)
    {
        T *tips = new T;
        tips->setUpContent(title, &info, nullptr, buttonTitles);
        return tips;
    }

    // The same with the caller's view in place of the text; the dialog takes
    // the view.
    template<class T = KoTipsViewController>
    static T *tipsViewConttrollerWithTitle(const QString &title, QWidget *tipsView, const QStringList &buttonTitles)
    {
        T *tips = new T;
        tips->setUpContent(title, nullptr, tipsView, buttonTitles);
        return tips;
    }

    bool hasCloseButton() const { return m_hasCloseButton; }
    // Before presentation: whether the window offers its close button.
    void setHasCloseButton(bool hasCloseButton);

    void setClickButtonBlock(std::function<void(int tag)> block) { m_clickButtonBlock = std::move(block); }

    // Appends a button; its tag is the number of buttons afterwards.
    KoBaseButton *addBttonWithText(const QString &text);
    // Shows the view in place of the text.
    void addTipsView(QWidget *view);

    KoLabel *tipTitleL();
    // Made on first request.
    KoLabel *infoTextL();
    QWidget *tipsView() const { return m_tipsView; }
    KoFlippedView *btnContiner();
    KoGradientView *headerView();
    QList<KoBaseButton *> buttons() const;

    // A button's action: reports its tag, then closes the dialog.
    virtual void btnClick(KoBaseButton *button);
    // The close button's action: reports 0, then closes the dialog.
    void closeWindowAction();

protected:
    void viewDidLoad() override;
    // Styles the window: no title, fixed size, and the close button when the
    // dialog has one. A subclass may call setCloseButtonShown(false) after it.
    void setUpWindow() override;
    // Lays out the header, text or view and the buttons, and sizes the view.
    virtual void viewWillLayout();

    // Shows or hides the window's close button; with it hidden, Escape and the
    // window manager's close are ignored.
    void setCloseButtonShown(bool shown);
    // Reports the tag to the callback, if one is set.
    void reportClick(int tag);
    // Closes the dialog's window.
    void dismiss();

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setUpContent(const QString &title, const QString *info, QWidget *tipsView, const QStringList &buttonTitles);
    bool windowShouldClose();

    QPointer<KoGradientView> m_header;
    QPointer<KoLabel> m_tipTitleL;
    QPointer<KoLabel> m_infoTextL;
    QPointer<QWidget> m_tipsView;
    QPointer<KoFlippedView> m_btnContiner;
    std::function<void(int tag)> m_clickButtonBlock;
    bool m_hasCloseButton = true;
    bool m_closeButtonShown = true;
    bool m_dismissing = false;
};
