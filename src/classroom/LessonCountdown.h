#pragma once

#include <QtGlobal>

#include <optional>

// The lesson's remaining time, as the top bar shows it, in whole seconds. Before
// the scheduled start only the seconds to the start count down and the shown
// value stays the lesson's full length; from the start on each tick shows the
// remaining time and takes one second off it. No clock and no thread: a driver
// applies the ticks.
class LessonCountdown
{
public:
    // What one tick did.
    struct Tick
    {
        bool stop = false;                // the timer is to stop (the tick still ran)
        std::optional<qint64> shown;      // the value the label shows now, if it changed
        bool threeMinutesLeft = false;    // the tick showed exactly 180 seconds
    };

    static constexpr qint64 kWarningSeconds = 180;

    LessonCountdown() = default;
    // A classroom opened at the server time (Unix seconds) for a lesson from
    // start to end (Unix seconds) lasting totalTime seconds: before the start
    // the full length waits for the start; once begun, the time left to the
    // scheduled end.
    static LessonCountdown setUp(qint64 courseTotalTime, qint64 startTimeStamp, qint64 endTimeStamp,
                                 qint64 sysTimeStemp);

    qint64 timeout() const { return m_timeout; }
    qint64 secondsToStart() const { return m_secondsToStart; }
    qint64 courseTotalTime() const { return m_courseTotalTime; }

    // One second has passed.
    Tick tick();

    // The teacher extended the lesson by the minutes: the remaining time and
    // the lesson's length grow by minutes × 60 seconds. False, and nothing
    // changes, when a value would leave the 64-bit range.
    bool delay(qint64 minutes);

private:
    qint64 m_timeout = 0;
    qint64 m_secondsToStart = 0;
    qint64 m_courseTotalTime = 0;
};
