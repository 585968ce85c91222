/*
 * Checks how ModelMapper turns server JSON into the lesson models, and how the courseware model
 * behaves once mapped. Ids may arrive as numbers or as texts and may be larger than 32 bits, and
 * fields of the wrong shape fall back to empty values. The CoursewareTest fixture maps one
 * three-page courseware for each test. Those tests cover page selection by index, and show that
 * selection and edits are seen through every shared pointer to a page. The thumbnail tests put an
 * image into a temporary ImageLoader cache and make it the shared loader, so pages load from the
 * cache with no network.
 */
#include "courses/KQCourseAgroaUidList.h"
#include "courses/KQCourseModel.h"
#include "courses/KQLivingClassInfo.h"
#include "courses/KoClassAgoraUidList.h"
#include "courses/KoCoursewareInfo.h"
#include "foundation/ImageLoader.h"
#include "foundation/Threads.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// The check runs at compile time, so a KQCourseModel that stops meeting ModelMapper::Model breaks
// the build rather than a test run.
static_assert(ModelMapper::Model<KQCourseModel>);

QJsonObject object(const char *text)
{
    // The parse result is dereferenced without a check, so the helper is only for literal texts
    // that are valid JSON objects.
    return JsonValue::parse(text)->toObject();
}

TEST(LessonModels, LargeIdsAndServerTimeSurviveMapping)
{
    // 3000000000 does not fit in 32 bits, and ids come both as numbers and as texts; "qcUserList"
    // is a text where a list belongs.
    const auto users = ModelMapper::fromJson<KoClassAgoraUidList>(object(R"({
        "teaUser": {"agoraUid": 3000000000, "name": "王老师"},
        "stuUser": {"agoraUid": "3000000001", "name": "小明"},
        "ccUser": {"agoraUid": 7, "name": "cc"},
        "tsUserList": [{"agoraUid": 3000000002}, {"agoraUid": "9"}],
        "qcUserList": "not a list" })"));
    EXPECT_EQ(users.teaAgoraUid(), 3000000000LL);
    EXPECT_EQ(users.teaUserName(), QString::fromUtf8("王老师"));
    EXPECT_EQ(users.stuAgoraUid(), 3000000001LL);
    // A list that mixes numeric and text entries still maps every entry to quint64.
    EXPECT_EQ(users.tsAgoraUidList(), (QList<quint64>{3000000002ULL, 9}));
    // The wrong-shaped "qcUserList" gives an empty list rather than a failed mapping.
    EXPECT_TRUE(users.qcAgoraUidList().isEmpty());
    // A participant the answer leaves out reads as id 0 and no name.
    EXPECT_EQ(users.crAgoraUid(), 0);
    EXPECT_TRUE(users.crUserName().isNull());

    const auto room = ModelMapper::fromJson<KQLivingClassInfo>(object(R"({
        "commChannelId": "rtc", "signallingChannelId": "sig", "recordId": 3000000000,
        "sysTime": 1527852600999, "channelKey": "k1", "signalingKey": "k2" })"));
    EXPECT_EQ(room.recordId, 3000000000ULL);
    EXPECT_EQ(room.sysTime, 1527852600999LL);
    EXPECT_EQ(room.sysTimeStemp(), 1527852600); // cut, not rounded
    EXPECT_EQ(room.signallingChannelId, "sig");

    // The plain fields of this model take the same number-or-text ids, here "3000000000" read into
    // quint64.
    const auto ids = ModelMapper::fromJson<KQCourseAgroaUidList>(
        object(R"({"teaAgoraUid": "3000000000", "tsAgoraUidList": [3000000001]})"));
    EXPECT_EQ(ids.teaAgoraUid, 3000000000ULL);
    EXPECT_EQ(ids.tsAgoraUidList, (QList<quint64>{3000000001ULL}));
}

// Each test gets a fresh copy of the same courseware, so selections made in one test never reach
// another.
class CoursewareTest : public testing::Test
{
protected:
    // The second page gives its pageNum as the text "2", and the third page has no width or
    // height.
    KoCoursewareInfoPtr courseware = ModelMapper::sharedFromJson<KoCoursewareInfo>(object(R"({
        "coursewareUuid": "cw", "coursewareName": "第一课",
        "coursewarePages": [
            {"imageUrl": "http://h/0.png", "pageNum": 1, "width": 1024, "height": 768},
            {"imageUrl": "http://h/1.png", "pageNum": "2", "width": 800, "height": 600},
            {"imageUrl": "http://h/2.png", "pageNum": 3}] })"));

    // Collects each page's isSelected in page order, so a test can compare the whole selection
    // state in one check.
    QList<bool> selectedFlags() const
    {
        QList<bool> flags;
        for (const KoCoursewarePageInfoPtr &page : courseware->coursewarePages)
            flags.append(page->isSelected);
        return flags;
    }
};

TEST_F(CoursewareTest, MapsPagesAndDerivesThePageSize)
{
    ASSERT_EQ(courseware->coursewarePages.size(), 3);
    // pageNum is kept as text: the numeric 3 reads back as "3".
    EXPECT_EQ(courseware->coursewarePages[2]->pageNum, "3");
    EXPECT_EQ(courseware->selectedPageNum(), -1);
    EXPECT_EQ(courseware->selectedPage(), nullptr);
    // The expected 1024 x 768 match the first page. setPageWidth then overrides the derived width,
    // and a courseware with no pages gives 0.
    EXPECT_EQ(courseware->pageWidth(), 1024.0);
    EXPECT_EQ(courseware->pageHeight(), 768.0);
    courseware->setPageWidth(500);
    EXPECT_EQ(courseware->pageWidth(), 500.0);
    EXPECT_EQ(KoCoursewareInfo().pageHeight(), 0.0);

    // A page that is not an object still becomes a page, never a null one.
    auto odd = ModelMapper::sharedFromJson<KoCoursewareInfo>(object(R"({"coursewarePages": [7, {"pageNum": 2}]})"));
    ASSERT_EQ(odd->coursewarePages.size(), 2);
    ASSERT_NE(odd->coursewarePages[0], nullptr);
    EXPECT_EQ(odd->coursewarePages[1]->pageNum, "2");
}

TEST_F(CoursewareTest, SelectingMovesTheFlagAndIgnoresIndexesOutsideThePages)
{
    // Selecting 0 and then 2 leaves only page 2 flagged: the flag moves, it does not pile up.
    courseware->selectedPageNumber(0);
    courseware->selectedPageNumber(2);
    EXPECT_EQ(selectedFlags(), (QList<bool>{false, false, true}));
    EXPECT_EQ(courseware->selectedPageNum(), 2);
    ASSERT_NE(courseware->selectedPage(), nullptr);
    EXPECT_EQ(courseware->selectedPage()->imageUrl, "http://h/2.png");

    // -1, 3 (equal to the page count) and 1000 all lie outside the three pages, so each leaves
    // both the index and the flags as they were.
    for (qint64 outside : {-1LL, 3LL, 1000LL}) {
        courseware->selectedPageNumber(outside);
        EXPECT_EQ(courseware->selectedPageNum(), 2);
        EXPECT_EQ(selectedFlags(), (QList<bool>{false, false, true}));
    }

    // Pages replaced by fewer: the old selection no longer names a page.
    courseware->coursewarePages.removeLast();
    // The selected index 2 is now past the two pages that remain, so selectedPage gives null
    // instead of a page.
    EXPECT_EQ(courseware->selectedPage(), nullptr);
    courseware->selectedPageNumber(1);
    EXPECT_EQ(selectedFlags(), (QList<bool>{false, true}));
}

TEST_F(CoursewareTest, EveryHolderOfAPageSeesOnePage)
{
    // What a board keeps of the courseware and its shown page.
    const KoCoursewareInfoPtr boardCourseware = courseware;
    // These are copies of the shared pointers, not of the objects, so both holders refer to the
    // same page.
    const KoCoursewarePageInfoPtr boardPage = courseware->coursewarePages[1];

    courseware->selectedPageNumber(1);
    EXPECT_TRUE(boardPage->isSelected);
    EXPECT_EQ(boardCourseware->selectedPage(), boardPage);

    boardPage->shapsInfoJson = "[]";
    EXPECT_EQ(courseware->selectedPage()->shapsInfoJson, "[]");
    courseware->selectedPageNumber(0);
    EXPECT_FALSE(boardPage->isSelected);

    // The text set through the board's pointer is written out with the courseware, because it is
    // the same page object.
    const QJsonObject written = ModelMapper::toJsonObject(*courseware);
    EXPECT_EQ(written.value("coursewarePages").toArray().at(1).toObject().value("shapsInfoJson").toString(), "[]");
}

TEST(CoursewarePage, ThumbnailIsLoadedOnceReencodedAndKeptOnThePage)
{
    QTemporaryDir cache;
    // The cache lives in a temporary directory that is removed when the test ends; storeImage puts
    // the image under the url so no request is made.
    ImageLoader loader(cache.path());
    ImageLoader::setSharedForTests(&loader);
    const QUrl url("http://images.invalid/page.png");
    QImage source(40, 30, QImage::Format_RGB32);
    source.fill(Qt::blue);
    loader.storeImage(source, url);

    auto page = std::make_shared<KoCoursewarePageInfo>();
    page->imageUrl = url.toString();
    QObject context;
    QImage delivered;
    bool onMain = false;
    page->setWithThumbnailImage(&context, [&](const QImage &image) {
        delivered = image;
        onMain = Threads::isMainThread();
    });
    // The image is delivered later, so the test waits until the block has filled it.
    ASSERT_TRUE(waitUntil([&] { return !delivered.isNull(); }));
    EXPECT_TRUE(onMain);
    // The image is reencoded, so only its 40 x 30 size is compared with the source.
    EXPECT_EQ(delivered.size(), source.size());
    EXPECT_EQ(page->thumbnailImage().size(), source.size());

    // Once there is a thumbnail the block runs at once, without loading.
    ImageLoader::setSharedForTests(nullptr);
    // There is no shared loader at this point, so a true result shows that the kept thumbnail was
    // used synchronously.
    bool immediate = false;
    page->setWithThumbnailImage(&context, [&](const QImage &image) { immediate = !image.isNull(); });
    EXPECT_TRUE(immediate);
}

TEST(CoursewarePage, ALoadFinishingAfterThePageIsGoneIsHarmless)
{
    QTemporaryDir cache;
    ImageLoader loader(cache.path());
    ImageLoader::setSharedForTests(&loader);
    const QUrl url("http://images.invalid/gone.png");
    QImage source(8, 8, QImage::Format_RGB32);
    source.fill(Qt::red);
    loader.storeImage(source, url);

    QObject context;
    bool delivered = false;
    {
        // The page is released at the end of this block, while its load may still be pending.
        auto page = std::make_shared<KoCoursewarePageInfo>();
        page->imageUrl = url.toString();
        page->setWithThumbnailImage(&context, [&](const QImage &) { delivered = true; });
    }
    // Delivery still comes because the block's context object outlives the page.
    EXPECT_TRUE(waitUntil([&] { return delivered; }));
    // Clears the shared loader before the local one is destroyed, so no later code reaches it.
    ImageLoader::setSharedForTests(nullptr);
}

} // namespace
