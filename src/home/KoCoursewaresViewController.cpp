/*
 * Loads the course-list page in picking mode at a fixed size. When the page reports a chosen
 * courseware, it passes that courseware to the block and closes the modal window.
 */
#include "home/KoCoursewaresViewController.h"

#include "foundation/JsonValue.h"
#include "home/CourseListRequest.h"
#include "home/KoWebResponse.h"
#include "home/MainViewController.h"
#include "session/UserManager.h"
#include "ui/KoModalWindow.h"

#include <QUrlQuery>
#include <QWidget>

KoCoursewaresViewController::KoCoursewaresViewController(QObject *parent)
    : KoBaseWebViewController(parent)
{
}

QUrl KoCoursewaresViewController::pickerAddress(const QUrl &pageHost, const QString &token, bool isFirst)
{
    QUrl address = CourseListRequest::pageAddress(pageHost, token, isFirst);
    QUrlQuery query(address);
    // Keeps every query item that CourseListRequest put on the address and adds "upload=true",
    // which turns the page into its picking mode.
    query.addQueryItem(QStringLiteral("upload"), QStringLiteral("true"));
    address.setQuery(query);
    return address;
}

void KoCoursewaresViewController::viewDidLoad()
{
    view()->resize(kViewSize);
    const UserManager &session = UserManager::sharedManager();
    // The address is built from the session's token and first-use flag, and is set before the base
    // viewDidLoad runs.
    setRequestUrl(pickerAddress(MainViewController::pageBaseUrl(), session.token(), session.isFirst()));
    KoBaseWebViewController::viewDidLoad();
}

void KoCoursewaresViewController::didReceiveScriptResponse(const KoWebResponse &response)
{
    // Any other message, or a choice whose data is not an object, is ignored and the window stays
    // open.
    if (response.requesttype != kChooseCoursewareRequest || !response.data.isObject())
        return;
    const QJsonObject data = response.data.toObject();
    if (m_clickCoursewareBlock) {
        m_clickCoursewareBlock(KoCoursewareInfo::coursewareInfoWith(
            JsonValue::toText(data.value(QStringLiteral("coursewareUuid"))),
            JsonValue::toText(data.value(QStringLiteral("coursewareName")))));
    }
    // The window closes even when no block was set.
    KoModalWindow::dismissController(this);
}
