#pragma once

#include "PageScripts.h"
#include "ReservedPort.h"
#include "TestSupport.h"
#include "ToastTexts.h"
#include "app/AppDelegate.h"
#include "foundation/MemorySecretStore.h"
#include "home/KoMainWindowController.h"
#include "home/MainViewController.h"
#include "session/UserManager.h"
#include "push/GCDSocketManager.h"
#include "ui/KoModalWindow.h"
#include "ui/KoProgressHUD.h"
#include "ui/KoTipsViewController.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHttpServer>
#include <QPointer>
#include <QTest>

#include <vector>

// Serves fixed bodies by path on 127.0.0.1 and counts the requests per path.
class RouteServer
{
public:
    struct Route
    {
        QByteArray body;
        QHttpServerResponder::StatusCode status = QHttpServerResponder::StatusCode::Ok;
        QByteArray contentType = "application/json";
    };

    RouteServer()
    {
        m_server.setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
            const QString path = request.url().path();
            ++m_counts[path];
            m_lastUrls[path] = request.url();
            m_lastBodies[path] = request.body();
            if (m_toHold.value(path) > 0) {
                --m_toHold[path];
                m_held.push_back(std::move(responder));
                return;
            }
            const Route route = m_routes.value(path, Route{QByteArray(), QHttpServerResponder::StatusCode::NotFound});
            responder.write(route.body, {{"Content-Type", route.contentType}}, route.status);
        });
        m_port = m_server.listen(QHostAddress::LocalHost, 0);
    }

    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_port)); }
    void setRoute(const QString &path, const Route &route) { m_routes[path] = route; }
    void setJson(const QString &path, const QByteArray &body) { m_routes[path] = Route{body}; }
    void setPage(const QString &path, const QByteArray &html) { m_routes[path] = Route{html, {}, "text/html; charset=utf-8"}; }
    // The next requests for the path get no answer while the server lives.
    void holdRequests(const QString &path, int count) { m_toHold[path] = count; }
    int count(const QString &path) const { return m_counts.value(path); }
    QUrl lastUrl(const QString &path) const { return m_lastUrls.value(path); }
    QByteArray lastBody(const QString &path) const { return m_lastBodies.value(path); }

private:
    QHttpServer m_server;
    quint16 m_port = 0;
    QHash<QString, Route> m_routes;
    QHash<QString, int> m_counts;
    QHash<QString, QUrl> m_lastUrls;
    QHash<QString, QByteArray> m_lastBodies;
    QHash<QString, int> m_toHold;
    std::vector<QHttpServerResponder> m_held; // destroyed before the server
};

// Clicks the first enabled lesson button of the screen's course list, once:
// each look waits for the page's answer before the next is sent. A look sent
// while an earlier one is on its way clicks again when the earlier one found
// the button, and a busy engine can run that click after the classroom the
// first one opened was left, which opens a second classroom.
inline bool pressLessonOfNow(MainViewController *screen)
{
    const QString press = QStringLiteral(
        "(function () { var b = document.querySelector('button[data-enter]:not([disabled])');"
        " if (!b) return false; b.click(); return true; })()");
    return waitUntil([&] {
        if (runInPage(screen->webView()->page(), press).toBool())
            return true;
        QTest::qWait(100);
        return false;
    }, kWebTimeoutMs);
}

// A signed-in session with an application delegate whose push socket points at
// a closed port and whose login window is a plain window that the test counts.
class MainScreenFixture : public testing::Test
{
protected:
    static constexpr char kPagePath[] = "/static/href.html";

    void SetUp() override
    {
        UserManager::resetForTesting(std::make_unique<MemorySecretStore>());
        UserManager::sharedManager().setToken(QStringLiteral("token-1"));
        socket = std::make_unique<GCDSocketManager>(QStringLiteral("127.0.0.1"), noPushService.port());
        GCDSocketManager::setSharedForTests(socket.get());
        pages.setPage(kPagePath, "<html><body>course list</body></html>");
        MainViewController::setPageBaseUrl(pages.baseUrl());
        delegate = std::make_unique<AppDelegate>();
        delegate->setLoginWindowFactory([this] {
            ++loginWindows;
            if (onLoginWindow)
                onLoginWindow();
            return create<KoBaseWindowController>(QRectF(0, 0, AppDelegate::kLoginWidth, AppDelegate::kLoginHeight));
        });
    }

    void TearDown() override
    {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (qobject_cast<KoModalWindow *>(window))
                delete window;
        }
        delegate.reset();
        GCDSocketManager::setSharedForTests(nullptr);
        socket.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Puts the controller in a main window in the delegate's slot.
    template<class Controller>
    Controller *openMainScreen(Controller *controller)
    {
        mainWindow = create<KoMainWindowController>(QRectF(0, 0, AppDelegate::kMainWidth, AppDelegate::kMainHeight));
        mainWindow->setContentViewController(controller);
        // The window's own main screen, replaced here, goes now rather than
        // when an event loop next runs: until then it loads the course list
        // beside the test's screen.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        controller->setRevealDelayMs(0);
        delegate->setMainWindowController(mainWindow);
        return controller;
    }

    static QStringList toasts(const QWidget *view) { return toastTexts(view); }

    // The notice dialogs on screen, oldest first.
    static QList<KoTipsViewController *> openNotices()
    {
        QList<KoTipsViewController *> notices;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            auto *modal = qobject_cast<KoModalWindow *>(window);
            if (modal && modal->isVisible())
                if (auto *tips = qobject_cast<KoTipsViewController *>(modal->contentViewController()))
                    notices.append(tips);
        }
        return notices;
    }

    RouteServer pages;
    ReservedPort noPushService; // refuses: the push socket stays down
    std::unique_ptr<GCDSocketManager> socket;
    std::unique_ptr<AppDelegate> delegate;
    QPointer<KoMainWindowController> mainWindow;
    int loginWindows = 0;
    std::function<void()> onLoginWindow;
};
