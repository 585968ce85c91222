#pragma once

#include "ui/KoFlippedView.h"

#include <QPointer>

#include <functional>

#include "login/ALLoadingView.h"
#include "login/KoBorderedButton.h"
#include "ui/KoLabel.h"

#include <QLineEdit>

// The login form: avatar, title, phone and password fields with their lines,
// the expand button, the login button and the pending spinner. It cuts the
// phone to 11 and the password to 20 characters as they are typed, keeps the
// login button's look in step with the two fields, and handles Enter (login),
// Up (phone field) and Down (password field) in either field.
class KoLoginView : public KoFlippedView
{
    Q_OBJECT

public:
    static constexpr int kPhoneMaxLength = 11;
    static constexpr int kPasswordMaxLength = 20;

    using KoFlippedView::KoFlippedView;

    KoBaseButton *qrButton() const { return m_qrButton; }
    KoBorderedButton *buttonIcon() const { return m_buttonIcon; }
    KoLabel *titleLabel() const { return m_titleLabel; }
    ALLoadingView *lview() const { return m_lview; }
    QLineEdit *phoneTextField() const { return m_phoneTextField; }
    QWidget *phoneLine() const { return m_phoneLine; }
    QLineEdit *passwordTextField() const { return m_passwordTextField; }
    QWidget *passwordLine() const { return m_passwordLine; }
    KoBaseButton *buttonSpread() const { return m_buttonSpread; }
    KoBaseButton *buttonLogin() const { return m_buttonLogin; }

    // Run by Enter in either field.
    void setLoginBlock(std::function<void()> block) { m_loginBlock = std::move(block); }

    // Either field was edited: the button state, the length limits, and the
    // password kept in the session.
    void controlTextDidChange();
    // Gives the login button its enabled look and state when they change.
    void btnStateChange(bool enabled);
    // A key pressed in a field; answers whether it was handled here.
    bool doCommandBySelector(QLineEdit *field, int key);

protected:
    void setUpSubViews() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *makeTextField(const QString &placeholder);
    QWidget *makeLine();

    QPointer<KoBaseButton> m_qrButton;
    QPointer<KoBorderedButton> m_buttonIcon;
    QPointer<KoLabel> m_titleLabel;
    QPointer<ALLoadingView> m_lview;
    QPointer<QLineEdit> m_phoneTextField;
    QPointer<QWidget> m_phoneLine;
    QPointer<QLineEdit> m_passwordTextField;
    QPointer<QWidget> m_passwordLine;
    QPointer<KoBaseButton> m_buttonSpread;
    QPointer<KoBaseButton> m_buttonLogin;
    std::function<void()> m_loginBlock;
};
