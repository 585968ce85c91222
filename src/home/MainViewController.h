#pragma once

#include "ui/KoBaseViewController.h"

#include <QMessageBox>
#include <QPointer>

// Placeholder main screen until the course list is built: a notice, a
// sign-out button, the notice that the account signed in elsewhere, and the
// main window coming back when the classroom window closes.
class MainViewController : public KoBaseViewController
{
    Q_OBJECT

public:
    using KoBaseViewController::KoBaseViewController;

    // The account signed in elsewhere: a notice whose button signs out.
    virtual void userHasBeenKickedOut();
    // Signs out: closes the main window and has the delegate open the login window.
    void logOut();

    QMessageBox *kickedOutNotice() const { return m_kickedOutNotice; }

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    QPointer<QMessageBox> m_kickedOutNotice;
};
