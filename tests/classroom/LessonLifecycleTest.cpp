/*
 * Tests LessonLifecycle, the state machine that gates a lesson's joins and leave. driveTo walks a
 * new lifecycle forward through the command-channel join, the media join request, the start of the
 * leave and its finish. A table then checks which kinds of arrival each reached state still
 * accepts. A second test follows one lifecycle through a repeated channel report and a double
 * leave, and another that leaves before joining.
 */
#include "classroom/LessonLifecycle.h"

#include <gtest/gtest.h>

namespace {

using Arrival = LessonLifecycle::Arrival;

// The lifecycle driven to one of its states.
enum class Step { Made, ChannelJoined, MediaJoined, Leaving, Left }; // ChannelJoined: media joining

// Steps are cumulative because Step is ordered, so Leaving also joins the channel and requests
// media first; commandChannelJoined must come before beginLeave, since after a leave it returns
// false.
void driveTo(LessonLifecycle &life, Step step)
{
    if (step >= Step::ChannelJoined)
        EXPECT_TRUE(life.commandChannelJoined());
    if (step >= Step::MediaJoined)
        life.mediaJoinRequested();
    if (step >= Step::Leaving)
        EXPECT_TRUE(life.beginLeave());
    if (step >= Step::Left)
        life.finishLeave();
}

struct ArrivalCase
{
    Step step;
    Arrival arrival;
    bool accepted;
};

} // namespace

TEST(LessonLifecycle, EachStateAcceptsOnlyTheArrivalsThatMayStillAct)
{
    // Before the channel join only EngineCallback is refused; once a leave has begun every kind of
    // arrival is refused.
    const ArrivalCase cases[] = {
        {Step::Made, Arrival::ChannelJoined, true},        {Step::Made, Arrival::SignalingReport, true},
        {Step::Made, Arrival::Send, true},                 {Step::Made, Arrival::Answer, true},
        {Step::Made, Arrival::EngineCallback, false},      {Step::ChannelJoined, Arrival::EngineCallback, true},
        {Step::ChannelJoined, Arrival::ChannelJoined, true}, {Step::MediaJoined, Arrival::EngineCallback, true},
        {Step::MediaJoined, Arrival::SignalingReport, true}, {Step::Leaving, Arrival::ChannelJoined, false},
        {Step::Leaving, Arrival::SignalingReport, false},  {Step::Leaving, Arrival::EngineCallback, false},
        {Step::Leaving, Arrival::Send, false},             {Step::Leaving, Arrival::Answer, false},
        {Step::Left, Arrival::ChannelJoined, false},       {Step::Left, Arrival::SignalingReport, false},
        {Step::Left, Arrival::EngineCallback, false},      {Step::Left, Arrival::Send, false},
        {Step::Left, Arrival::Answer, false},
    };
    for (const ArrivalCase &c : cases) {
        // A new lifecycle per case, so no case inherits another's transitions.
        LessonLifecycle life;
        driveTo(life, c.step);
        EXPECT_EQ(life.accepts(c.arrival), c.accepted) << "step " << int(c.step) << " arrival " << int(c.arrival);
    }
}

TEST(LessonLifecycle, TheMediaIsJoinedOnceAndNeverAfterTheLeave)
{
    LessonLifecycle life;
    EXPECT_EQ(life.lesson(), LessonLifecycle::Lesson::Entering);
    EXPECT_TRUE(life.commandChannelJoined());
    EXPECT_EQ(life.media(), LessonLifecycle::Media::Joining);
    life.mediaJoinRequested();
    EXPECT_EQ(life.media(), LessonLifecycle::Media::Joined);
    // A reconnect reports the channel joined again: the media is not joined twice.
    EXPECT_FALSE(life.commandChannelJoined());
    EXPECT_EQ(life.lesson(), LessonLifecycle::Lesson::Joined);

    EXPECT_TRUE(life.beginLeave());
    // The second beginLeave returns false, letting callers run the leave only once.
    EXPECT_FALSE(life.beginLeave());
    EXPECT_EQ(life.media(), LessonLifecycle::Media::Left);
    life.finishLeave();
    EXPECT_EQ(life.lesson(), LessonLifecycle::Lesson::Left);
    EXPECT_TRUE(life.hasLeft());

    // Left before the command channel was joined: its late report joins nothing.
    LessonLifecycle early;
    EXPECT_TRUE(early.beginLeave());
    EXPECT_FALSE(early.commandChannelJoined());
    EXPECT_EQ(early.media(), LessonLifecycle::Media::Left);
}
