#pragma once

#include "ui/KoBaseViewController.h"

#include <QJsonObject>
#include <QPointer>

class QLineEdit;
class QPushButton;

// Placeholder login screen until the real one is built: phone and password
// fields and a button that sends the signed login and opens the main window.
class KoLoginViewController : public KoBaseViewController
{
    Q_OBJECT

public:
    using KoBaseViewController::KoBaseViewController;

    void login();
    // A push message of a code login: reply 6 signs in with its token and mark.
    void handleSocketResponse(const QJsonObject &message);

protected:
    void loadView() override;

private:
    void enterMainViewController();

    QPointer<QLineEdit> m_phone;
    QPointer<QLineEdit> m_password;
    QPointer<QPushButton> m_loginButton;
};
