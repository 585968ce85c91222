/*
 * Checks that ModelMapper fills plain structs from a JSON object by the member names listed in
 * KO_MODEL_FIELDS. It reads each member leniently, recurses into nested models and lists, and
 * calls koDidMap once mapping is done. It must also write the same members back to a JSON object
 * or text that maps again to equal values.
 */
#include "foundation/ModelMapper.h"

#include <gtest/gtest.h>

namespace {

struct PageModel {
    QString url;
    double width = 0;
    KO_MODEL_FIELDS(url, width)
};

struct OwnerModel {
    qint64 uid = 0;
    QString name;
    KO_MODEL_FIELDS(uid, name)
};

struct LessonModel {
    qint64 id = 0;
    int count = 0;
    bool live = false;
    QString title;
    QString code;
    OwnerModel owner;
    QList<PageModel> pages;
    QList<qint64> marks;
    QJsonValue extra;
    // Not listed in KO_MODEL_FIELDS, so only the koDidMap hook sets it; the test expects it to
    // equal the number of pages.
    int derived = 0;
    KO_MODEL_FIELDS(id, count, live, title, code, owner, pages, marks, extra)
    void koDidMap() { derived = int(pages.size()); }
};

QJsonObject object(const char *text)
{
    return JsonValue::parse(text)->toObject();
}

TEST(ModelMapper, FillsScalarsNestedModelsAndListsByMemberName)
{
    // "count":"7" becomes 7 and "title":12.5 becomes "12.5". The 17-digit "code" becomes its exact
    // digits, with no double rounding. The bare 5 in "pages" still yields a third, default page.
    // "unknown" and "notAMember" are ignored.
    const auto lesson = ModelMapper::fromJson<LessonModel>(object(R"({
        "id": 3000000000, "count": "7", "live": 1, "title": 12.5, "code": 9007199254740993,
        "owner": {"uid": "5000000000", "name": "王老师", "unknown": 1},
        "pages": [{"url": "a.png", "width": "800"}, {"url": "b.png"}, 5],
        "marks": [1, "2", 3000000000], "extra": {"k": [1]}, "notAMember": true })"));
    EXPECT_EQ(lesson.id, 3000000000LL);
    EXPECT_EQ(lesson.count, 7);
    EXPECT_TRUE(lesson.live);
    EXPECT_EQ(lesson.title, "12.5");
    EXPECT_EQ(lesson.code, "9007199254740993");
    EXPECT_EQ(lesson.owner.uid, 5000000000LL);
    EXPECT_EQ(lesson.owner.name, QString::fromUtf8("王老师"));
    ASSERT_EQ(lesson.pages.size(), 3);
    EXPECT_EQ(lesson.pages[0].url, "a.png");
    EXPECT_EQ(lesson.pages[0].width, 800.0);
    EXPECT_EQ(lesson.pages[2].url, "");
    EXPECT_EQ(lesson.marks, (QList<qint64>{1, 2, 3000000000LL}));
    EXPECT_TRUE(lesson.extra.isObject());
    EXPECT_EQ(lesson.derived, 3);
}

TEST(ModelMapper, AbsentMembersKeepTheirValueAndWrongShapesFallBack)
{
    LessonModel lesson;
    lesson.title = "kept";
    lesson.count = 4;
    // "count": null resets count to 0, while the absent "title" keeps "kept". A string "owner"
    // leaves owner at its default, and an object where "pages" expects a list gives an empty list.
    ModelMapper::fill(lesson, object(R"({"count": null, "owner": "x", "pages": {"url": "a"}})"));
    EXPECT_EQ(lesson.title, "kept");
    EXPECT_EQ(lesson.count, 0);
    EXPECT_EQ(lesson.owner.uid, 0);
    EXPECT_TRUE(lesson.pages.isEmpty());
}

TEST(ModelMapper, WritesBackWhatItReads)
{
    const auto lesson = ModelMapper::fromJson<LessonModel>(
        object(R"({"id": 3000000000, "title": "t", "owner": {"uid": 1, "name": "n"},
                   "pages": [{"url": "a", "width": 2}]})"));
    const QJsonObject written = ModelMapper::toJsonObject(lesson);
    EXPECT_EQ(written.value("id").toInteger(), 3000000000LL);
    EXPECT_EQ(written.value("owner").toObject().value("name").toString(), "n");
    EXPECT_EQ(written.value("pages").toArray().at(0).toObject().value("width").toDouble(), 2.0);
    // Round trip through text: the large id must survive serialisation without losing precision.
    const auto again = ModelMapper::fromJson<LessonModel>(JsonValue::parse(ModelMapper::toJsonText(lesson).toUtf8())->toObject());
    EXPECT_EQ(again.id, lesson.id);
    EXPECT_EQ(again.pages.size(), 1);
}

} // namespace
