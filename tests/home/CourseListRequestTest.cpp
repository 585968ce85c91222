/*
 * Checks that CourseListRequest::resolve reads a request body's "requesttype" leniently, turns it
 * into a Type and keeps its "data" object. It also checks that pageAddress builds the static page
 * URL, with each query value encoded.
 */
#include "TestSupport.h"

#include "home/CourseListRequest.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

TEST(CourseListRequest, DecodesEveryRequestAndIgnoresWhatIsNotOne)
{
    struct Case {
        const char *body;
        CourseListRequest::Type type;
    };
    // An empty body is EmptyBody, but invalid, null or non-object JSON gives None. " 24abc" and
    // 24.9 both read as 24, so they resolve to AboutUs. Type 2 needs a "data" object whose
    // "courseUuid" is a non-empty string or a number; the number 7 counts, while an empty string
    // or an object gives None. Unknown numbers such as 99, -1 and 0 give None.
    const Case cases[] = {
        {"", CourseListRequest::EmptyBody},
        {"null", CourseListRequest::None},
        {"{}", CourseListRequest::None},
        {"not json", CourseListRequest::None},
        {"[24]", CourseListRequest::None},
        {"\"24\"", CourseListRequest::None},
        {R"({"requesttype":24})", CourseListRequest::AboutUs},
        {R"({"requesttype":"24"})", CourseListRequest::AboutUs},
        {R"({"requesttype":" 24abc"})", CourseListRequest::AboutUs},
        {R"({"requesttype":24.9})", CourseListRequest::AboutUs},
        {R"({"requesttype":14})", CourseListRequest::LogOut},
        {R"({"requesttype":12})", CourseListRequest::UpLoadFile},
        {R"({"requesttype":11})", CourseListRequest::DeviceTest},
        {R"({"requesttype":16})", CourseListRequest::Feedback},
        {R"({"requesttype":25})", CourseListRequest::ChangeHeaderIcon},
        {R"({"requesttype":26})", CourseListRequest::AddDropTarget},
        {R"({"requesttype":27})", CourseListRequest::RemoveDropTarget},
        {R"({"requesttype":2,"data":{"courseUuid":"c"}})", CourseListRequest::EnterLesson},
        {R"({"requesttype":2,"data":{"courseUuid":7}})", CourseListRequest::EnterLesson},
        {R"({"requesttype":2})", CourseListRequest::None},
        {R"({"requesttype":2,"data":"x"})", CourseListRequest::None},
        {R"({"requesttype":2,"data":{"value":{}}})", CourseListRequest::None},
        {R"({"requesttype":2,"data":{"courseUuid":""}})", CourseListRequest::None},
        {R"({"requesttype":2,"data":{"courseUuid":{}}})", CourseListRequest::None},
        {R"({"requesttype":31,"data":{"url":"a b"}})", CourseListRequest::DownloadFile},
        {R"({"requesttype":99})", CourseListRequest::None},
        {R"({"requesttype":-1})", CourseListRequest::None},
        {R"({"requesttype":0})", CourseListRequest::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(CourseListRequest::resolve(QString::fromUtf8(c.body)).type, c.type);
    }
    // The resolved data is handed back as sent: the space in the URL stays as it is.
    EXPECT_EQ(CourseListRequest::resolve(R"({"requesttype":31,"data":{"url":"a b"}})").data.value("url").toString(), "a b");
    EXPECT_EQ(CourseListRequest::resolve(R"({"requesttype":2,"data":{"courseUuid":"c"}})").data.value("courseUuid").toString(), "c");
}

TEST(CourseListRequest, PageAddressEncodesEveryValue)
{
    // The token holds &, =, # and +. It must come back whole after full decoding: no extra isFirst
    // item and no fragment. So it is encoded as one query value, not pasted into the URL.
    const QUrl address = CourseListRequest::pageAddress(QUrl("http://127.0.0.1:18080"), "a&isFirst=true#x+y", false);
    EXPECT_EQ(address.path(), "/static/href.html");
    EXPECT_EQ(address.host(), "127.0.0.1");
    EXPECT_EQ(address.port(), 18080);
    EXPECT_FALSE(address.hasFragment());
    const QUrlQuery query(address);
    EXPECT_EQ(query.queryItemValue("token", QUrl::FullyDecoded), "a&isFirst=true#x+y");
    EXPECT_EQ(query.allQueryItemValues("isFirst"), QStringList{"false"});
    EXPECT_EQ(query.queryItemValue("device"), "mac");
    // With a plain token the whole address is fixed: query items in the order token, isFirst,
    // device, with device "mac" in both calls here.
    EXPECT_EQ(CourseListRequest::pageAddress(QUrl("https://www.example.com"), "t", true).toString(),
              "https://www.example.com/static/href.html?token=t&isFirst=true&device=mac");
}

} // namespace
