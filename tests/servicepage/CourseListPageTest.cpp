/*
 * Loads the service's course list page in a web engine page, with a script that fakes the client's
 * sendData message handler so every message the page posts is kept in window.__posted. Each test
 * starts its own service and page, loads the page with a token, then runs JavaScript in the page
 * to click buttons and read the captured messages. The checks cover the request-2 message for
 * entering a lesson, the courseware request 31, the expired-token notice, and the toast shown when
 * no client handler exists.
 */
#include "DevServiceProcess.h"
#include "PageScripts.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Stands in for the client's "sendData" message handler: keeps every posted
// text in window.__posted.
const char *kCaptureScript = R"(
window.__posted = [];
window.webkit = { messageHandlers: { sendData: { postMessage: function (text) { window.__posted.push(text); } } } };
)";

class CourseListPageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Started without arguments, unlike ServiceFixture, so no data folder or version is
        // passed.
        m_service = std::make_unique<DevServiceProcess>();
        QString errorText;
        ASSERT_TRUE(m_service->start(&errorText)) << errorText.toStdString();
        m_page = std::make_unique<QWebEnginePage>(&m_profile);
    }

    void TearDown() override { m_page.reset(); }

    void injectClientHandler()
    {
        QWebEngineScript script;
        script.setName(QStringLiteral("client-handler"));
        script.setSourceCode(QString::fromLatin1(kCaptureScript));
        // Injected at document creation in the main world, so the fake handler is in place before
        // the page's own scripts run.
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(QWebEngineScript::MainWorld);
        m_page->scripts().insert(script);
    }

    bool load(const QString &token)
    {
        bool finished = false;
        bool ok = false;
        // Waits up to 30 s for loadFinished; a timeout or a failed load returns false.
        QObject::connect(m_page.get(), &QWebEnginePage::loadFinished, [&](bool success) {
            finished = true;
            ok = success;
        });
        m_page->load(m_service->url(QStringLiteral("static/href.html?token=%1&isFirst=false&device=mac").arg(token)));
        return waitUntil([&] { return finished; }, 30000) && ok;
    }

    QVariant run(const QString &script) { return runInPage(m_page.get(), script); }

    DevServiceProcess &service() { return *m_service; }

private:
    std::unique_ptr<DevServiceProcess> m_service;
    QWebEngineProfile m_profile; // off the record: no cache shared between tests
    std::unique_ptr<QWebEnginePage> m_page;
};

TEST_F(CourseListPageTest, EnteringALessonPostsRequest2WithTheCourseModel)
{
    injectClientHandler();
    ASSERT_TRUE(load(service().login()));
    // The enter button must be enabled; the end of this test checks that the card's times span
    // now.
    ASSERT_TRUE(run("document.querySelector('[data-enter=\"course-1001\"]').disabled === false").toBool());
    run("document.querySelector('[data-enter=\"course-1001\"]').click()");
    ASSERT_TRUE(waitUntil([&] { return run("window.__posted.length").toInt() == 1; }));

    const QString text = run("window.__posted[0]").toString();
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    EXPECT_EQ(message.value("requesttype").toInt(), 2);
    const QJsonObject course = message.value("data").toObject();
    EXPECT_EQ(course.value("courseUuid").toString(), "course-1001");
    // These members must be strings, recordId and requesttype included, while the outer
    // requesttype above is read as a number.
    for (const char *member : {"commchannelid", "courseType", "recordId", "signallingchannelid", "tabId",
                               "jscallback", "messageid", "requesttype"})
        EXPECT_TRUE(course.value(member).isString()) << member;
    const QJsonObject value = course.value("value").toObject();
    for (const char *member : {"bgColor", "courseDate", "endTime", "grade", "lateShow", "monthPoint", "otherPoint",
                               "startClass", "startTime", "studentName", "teacherName", "studentSex",
                               "studyStatus", "subject", "subjectVersion", "termPoint"})
        EXPECT_TRUE(value.value(member).isString()) << member;

    // The card's day and times, read at UTC+8 as the client reads them, span now.
    const QTimeZone utc8(8 * 3600);
    // Joins courseDate with an HH:mm time and ":00", then pins the result to a fixed +8 h offset;
    // a startTime of 09:30 thus stands for 01:30 UTC, which is compared with the current UTC time.
    const auto read = [&](const char *timeMember) {
        QDateTime moment = QDateTime::fromString(value.value("courseDate").toString() + " "
                                                     + value.value(timeMember).toString() + ":00",
                                                 "yyyy-MM-dd HH:mm:ss");
        moment.setTimeZone(utc8);
        return moment;
    };
    const QDateTime start = read("startTime");
    const QDateTime end = read("endTime");
    ASSERT_TRUE(start.isValid() && end.isValid());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    EXPECT_LE(start, now);
    EXPECT_GT(end, now);
}

TEST_F(CourseListPageTest, PageFunctionsExistAndGetCoursewareListsTheCoursewares)
{
    injectClientHandler();
    ASSERT_TRUE(load(service().login()));
    for (const char *name : {"navBan", "getCourseware", "goCourseware", "help"})
        EXPECT_EQ(run(QStringLiteral("typeof window.%1").arg(name)).toString(), "function") << name;

    // getCourseware must fill #courseware-list with two items, and clicking the first item's
    // button posts requesttype 31 with a url.
    run("getCourseware()");
    EXPECT_TRUE(waitUntil([&] { return run("document.querySelectorAll('#courseware-list li').length").toInt() == 2; }));
    run("document.querySelector('#courseware-list li button').click()");
    ASSERT_TRUE(waitUntil([&] { return run("window.__posted.length").toInt() == 1; }));
    const QJsonObject download = QJsonDocument::fromJson(run("window.__posted[0]").toString().toUtf8()).object();
    EXPECT_EQ(download.value("requesttype").toInt(), 31);
    EXPECT_FALSE(download.value("data").toObject().value("url").toString().isEmpty());
}

TEST_F(CourseListPageTest, WrongTokenShowsTheExpiredMessage)
{
    injectClientHandler();
    // A made-up token must reveal the expired notice.
    ASSERT_TRUE(load(QStringLiteral("not-a-token")));
    EXPECT_FALSE(run("document.getElementById('expired').classList.contains('hidden')").toBool());
    EXPECT_TRUE(run("document.getElementById('expired').textContent").toString().contains("登录已失效"));
}

TEST_F(CourseListPageTest, WithoutTheClientThePagePostsNothingAndSaysSo)
{
    // No capture script is injected here, so window.webkit is undefined, and clicking enter must
    // show a toast instead of posting.
    ASSERT_TRUE(load(service().login()));
    EXPECT_EQ(run("typeof window.webkit").toString(), "undefined");
    run("document.querySelector('[data-enter=\"course-1001\"]').click()");
    EXPECT_TRUE(run("document.getElementById('toast').textContent").toString().contains("客户端"));
}

} // namespace
