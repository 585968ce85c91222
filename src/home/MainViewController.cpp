#include "home/MainViewController.h"

#include "app/AppDelegate.h"
#include "classroom/KQLivingClassRoom.h"
#include "login/UserManager.h"
#include "ui/KoBaseWindow.h"
#include "ui/WindowEvents.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

void MainViewController::loadView()
{
    auto *view = new QWidget;
    auto *layout = new QVBoxLayout(view);
    auto *label = new QLabel(QStringLiteral("主窗口尚未完成"), view);
    label->setAlignment(Qt::AlignCenter);
    auto *signOut = new QPushButton(QStringLiteral("退出登录"), view);
    connect(signOut, &QPushButton::clicked, this, &MainViewController::logOut);
    layout->addWidget(label);
    layout->addWidget(signOut, 0, Qt::AlignCenter);
    setView(view);
}

void MainViewController::viewDidLoad()
{
    KoBaseViewController::viewDidLoad();
    connect(&WindowEvents::instance(), &WindowEvents::windowWillClose, this, [this](QWidget *closing) {
        auto *window = qobject_cast<KoBaseWindow *>(closing);
        if (!window || !qobject_cast<KQLivingClassRoom *>(window->contentViewController()))
            return;
        QWidget *main = view()->window();
        main->show();
        main->raise();
        main->activateWindow();
    });
}

void MainViewController::userHasBeenKickedOut()
{
    auto *notice = new QMessageBox(QMessageBox::Warning, QStringLiteral("账号异常"),
                                   QStringLiteral("您的账号已在别处登录"), QMessageBox::NoButton, view());
    notice->setTextFormat(Qt::PlainText);
    notice->addButton(QStringLiteral("重新登录"), QMessageBox::AcceptRole);
    notice->setWindowModality(Qt::WindowModal);
    notice->setAttribute(Qt::WA_DeleteOnClose);
    connect(notice, &QMessageBox::finished, this, &MainViewController::logOut);
    m_kickedOutNotice = notice;
    notice->open();
}

void MainViewController::logOut()
{
    UserManager::sharedManager().setIsAutoLogin(false);
    if (QWidget *window = view()->window())
        window->close();
    if (AppDelegate *delegate = AppDelegate::shared())
        delegate->loginOut();
}
