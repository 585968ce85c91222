/*
 * These tests check KoUserAgroaInfo, the classroom state kept for one lesson. They cover a lesson
 * clock read from an injected nanosecond time source, clock commands made from another thread, and
 * who is present according to the participant list. They also cover the student's own id, the
 * current anchor with its role and name, what a reset keeps, and the JSON text of the anchor
 * commands. The fixture owns `nowNs` and hands the room a lambda that reads it, so each test moves
 * time only by adding to `nowNs`.
 */
#include "courses/KoUserAgroaInfo.h"
#include "foundation/Threads.h"
#include "TestSupport.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Advancing `nowNs` by n times this moves the lesson clock by n milliseconds.
constexpr qint64 kMs = 1000000; // nanoseconds

class RoomStateTest : public testing::Test
{
protected:
    qint64 nowNs = 1000 * kMs;
    // The room asks this lambda for the time whenever it needs it, so changes to `nowNs` are seen
    // at once.
    KoUserAgroaInfo room{[this] { return nowNs; }};

    // The teacher's and student's ids exceed the signed 32-bit range, and the test expecting
    // `selfAgoraUid` to be 3000000001u depends on that.
    static KoClassAgoraUidList participants()
    {
        return ModelMapper::fromJson<KoClassAgoraUidList>(JsonValue::parse(R"({
            "teaUser": {"agoraUid": 3000000000, "name": "王老师"},
            "stuUser": {"agoraUid": 3000000001, "name": "小明"},
            "ccUser": {"agoraUid": 20, "name": "顾问"},
            "crUser": {"agoraUid": 30, "name": "班主任"} })")->toObject());
    }
};

TEST_F(RoomStateTest, LessonClockFollowsTheTeachersCommands)
{
    enum class Event { Reset, Start, Clock, NullClock, SetStart };
    struct Step {
        Event event;
        qint64 duration;
        qint64 advanceMs; // time passing after the event
        qint64 clockAfterwards;
        bool running;
    };
    // Each step applies its event and then advances time before the clock is read. For example,
    // Start plus 1500 ms reads 1500, and a following SetStart plus 500 ms reads 2000 because the
    // existing start is kept.
    const Step steps[] = {
        {Event::Reset, 0, 5000, 0, false},        // no start yet: stays 0
        {Event::Start, 0, 1500, 1500, true},      // "23" starts at 0 from now
        {Event::SetStart, 0, 500, 2000, true},    // an existing start stays
        {Event::Clock, 60000, 250, 60250, true},  // "25" sets the teacher's time
        {Event::Clock, 10000, 1, 10001, true},    // a second "25" does not add what passed
        {Event::NullClock, 0, 1000, 11001, true}, // "25" with null changes nothing
        {Event::Start, 0, 0, 0, true},            // "23" while running restarts at 0
        {Event::Reset, 0, 3000, 0, false},        // a new lesson stops the clock
        {Event::SetStart, 0, 42, 42, true},       // started locally from 0
    };
    for (const Step &step : steps) {
        switch (step.event) {
        case Event::Reset:
            room.resetUserAgroaInfo();
            break;
        case Event::Start:
            room.resetClassStartDate();
            break;
        case Event::Clock:
            room.correctTimeWithDuration(QJsonValue(step.duration));
            break;
        case Event::NullClock:
            room.correctTimeWithDuration(QJsonValue(QJsonValue::Null));
            // A clock command without "duration" is read the same way.
            room.correctTimeWithDuration(QJsonObject().value(QStringLiteral("duration")));
            break;
        case Event::SetStart:
            room.setClassStartDate();
            break;
        }
        nowNs += step.advanceMs * kMs;
        EXPECT_EQ(room.timeStampNUM(), step.clockAfterwards) << "after step ending at " << step.clockAfterwards;
        EXPECT_EQ(room.hasStartDate(), step.running);
    }
}

TEST_F(RoomStateTest, ClockTruncatesFractionsOfAMillisecond)
{
    // Setting the clock to 100 and advancing 999999 ns still reads 100, so part of a millisecond
    // is dropped rather than rounded up.
    room.correctTimeWith(100);
    nowNs += 999999; // just under 1 ms
    EXPECT_EQ(room.timeStampNUM(), 100);
}

TEST_F(RoomStateTest, ClockCommandsFromAnotherThreadApplyOnMainInOrder)
{
    bool drained = false;
    // The thread posts `drained` after both clock calls; seeing it set means the main thread has
    // already run the calls queued before it.
    std::thread signaling([&] {
        room.resetClassStartDate();
        room.correctTimeWith(5000);
        Threads::dispatchMainAsync([&] { drained = true; });
    });
    signaling.join();
    // Right after `join`, the start has not been applied, because the calls were queued for the
    // main thread.
    EXPECT_FALSE(room.hasStartDate()); // queued, not applied on the caller's thread
    ASSERT_TRUE(waitUntil([&] { return drained; }));
    // `nowNs` did not move while the queue drained, so the clock reads 5000 and then 5010 after 10
    // ms.
    EXPECT_EQ(room.alreadyStartTime(), 5000);
    nowNs += 10 * kMs;
    EXPECT_EQ(room.timeStampNUM(), 5010);
}

TEST_F(RoomStateTest, PresenceFollowsTheRosterOfTheParticipantList)
{
    // Without a participant list the roster marks no one present, even though "20" is the CC's id.
    room.markBroadCastWithCurrentRoomAgroaList({"3000000001", "20", "unknown"});
    EXPECT_FALSE(room.isTeacherInClassRoom()); // no list yet
    EXPECT_FALSE(room.isCCInClassRoom());       // "unknown" reads 0: no participant

    room.setAgroaUidList(participants());
    // With the list, the same roster marks the CC present. The teacher's id is not in this roster,
    // so the teacher stays absent.
    room.markBroadCastWithCurrentRoomAgroaList({"3000000001", "20", "unknown"});
    EXPECT_TRUE(room.isCCInClassRoom());
    EXPECT_FALSE(room.isTeacherInClassRoom());

    room.someOneEnteredWithAccount("3000000000");
    room.someOneEnteredWithAccount("30");
    EXPECT_TRUE(room.isTeacherInClassRoom());
    EXPECT_TRUE(room.isCRInClassRoom());

    // Leaving clears CC and CR presence but not the teacher's, who entered separately.
    room.someOneGoOutWithAccount("20");
    room.someOneGoOutWithAccount("30");
    EXPECT_FALSE(room.isCcOrCrInClassRoom());
    EXPECT_TRUE(room.isTeacherInClassRoom());
}

TEST_F(RoomStateTest, SelfIdIsTakenFromTheListOnceThereIsOne)
{
    EXPECT_EQ(room.selfAgoraUid(), 0u);
    room.setAgroaUidList(participants());
    EXPECT_EQ(room.selfAgoraUid(), 3000000001u);
}

TEST_F(RoomStateTest, AnchorTakesItsEntryByRoleAndKeepsItsNameWhenLeaving)
{
    room.setAgroaUidList(participants());
    int changes = 0;
    room.setAgroaRoleChangedBlock([&] { ++changes; });

    struct Case {
        qint64 role;
        const char *name; // null: no entry
    };
    // Uid 77 is in no entry, so the anchor's name comes from its role: roles 0, 3 and 4 name the
    // teacher, CC and CR entries, while 1 and 2 have none. Each of the five calls fires the
    // role-changed callback once.
    const Case cases[] = {{0, "王老师"}, {3, "顾问"}, {4, "班主任"}, {1, nullptr}, {2, nullptr}};
    for (const Case &anchor : cases) {
        room.markAnchorWithUid(77, anchor.role);
        EXPECT_EQ(room.broadcastAgoraUid(), 77u);
        EXPECT_EQ(room.currentAnchorRoleType(), anchor.role);
        EXPECT_EQ(room.currentAnchorName(), anchor.name ? QString::fromUtf8(anchor.name) : QString());
        EXPECT_EQ(room.currentAnchorAgoraInfo().has_value(), anchor.name != nullptr);
    }
    EXPECT_EQ(changes, 5);

    // When the anchor leaves, the broadcast uid goes to 0 but the anchor's name stays.
    room.markAnchorWithUid(3000000000, 0);
    room.someOneGoOutWithAccount("3000000000");
    EXPECT_EQ(room.broadcastAgoraUid(), 0u);
    EXPECT_EQ(room.currentAnchorName(), QString::fromUtf8("王老师"));
    EXPECT_FALSE(room.isTeacherInClassRoom());
}

TEST_F(RoomStateTest, ResetKeepsOwnRoleTeacherPresenceAndTheLastAnchor)
{
    room.setAgroaUidList(participants());
    room.markBroadCastWithCurrentRoomAgroaList({"3000000000", "20", "30"});
    room.markAnchorWithUid(3000000000, 0);
    int changes = 0;
    room.setAgroaRoleChangedBlock([&] { ++changes; });
    ASSERT_EQ(room.selfAgoraUid(), 3000000001u);

    // A reset drops the list, the own id, the broadcast uid and the CC and CR presence. It keeps
    // teacher presence and the last anchor name, returns the role to `kStudentRole` and removes
    // the callback.
    room.resetUserAgroaInfo();
    EXPECT_FALSE(room.agroaUidList().has_value());
    EXPECT_EQ(room.selfAgoraUid(), 0u);
    EXPECT_EQ(room.broadcastAgoraUid(), 0u);
    EXPECT_FALSE(room.isCCInClassRoom());
    EXPECT_FALSE(room.isCRInClassRoom());
    EXPECT_TRUE(room.isTeacherInClassRoom());
    EXPECT_EQ(room.currentAnchorName(), QString::fromUtf8("王老师"));
    EXPECT_EQ(room.userAgroaRole(), KoUserAgroaInfo::kStudentRole);
    room.markAnchorWithUid(1, 1);
    EXPECT_EQ(changes, 0); // the previous lesson's callback is gone
}

TEST_F(RoomStateTest, AnchorCommandsCarryRoleClockAndOwnIdAsTexts)
{
    room.setAgroaUidList(participants());
    room.correctTimeWith(1234);
    // Both commands share one envelope: `methodtype` is the code, `scaling` is empty, and
    // `methodparam` is JSON text holding the role "1", the own uid as text and the clock time.
    for (const char *code : {"26", "23"}) {
        const QString text = QString(code) == "26" ? room.broadCastNotifyCMDJson() : room.broadCastChangeNotifyCMDJson();
        const QJsonObject envelope = JsonValue::parse(text.toUtf8())->toObject();
        EXPECT_EQ(envelope.value("methodtype").toString(), code);
        EXPECT_EQ(envelope.value("scaling").toString(), "");
        const QJsonObject parameters =
            JsonValue::parse(envelope.value("methodparam").toString().toUtf8())->toObject();
        EXPECT_EQ(parameters.value("role").toString(), "1");
        EXPECT_EQ(parameters.value("uid").toString(), "3000000001");
        EXPECT_EQ(parameters.value("time").toInteger(), 1234);
    }
}

} // namespace
