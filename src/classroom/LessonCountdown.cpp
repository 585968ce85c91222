#include "classroom/LessonCountdown.h"

#include <limits>

// Derives the countdown's starting numbers from server timestamps, then advances or extends them.
// tick reads the state before it changes it, so each tick reports the value from before its own
// decrement.
LessonCountdown LessonCountdown::setUp(qint64 courseTotalTime, qint64 startTimeStamp, qint64 endTimeStamp,
                                       qint64 sysTimeStemp)
{
    LessonCountdown countdown;
    countdown.m_courseTotalTime = courseTotalTime;
    countdown.m_timeout = courseTotalTime;
    // Server times are Unix seconds: far from the 64-bit limits.
    countdown.m_secondsToStart = startTimeStamp - sysTimeStemp;
    // Example: opened 100 s after the start with the end 1800 s away, the lesson's full length
    // gives way to 1800.
    if (countdown.m_secondsToStart <= 0)
        countdown.m_timeout = endTimeStamp - sysTimeStemp;
    return countdown;
}

LessonCountdown::Tick LessonCountdown::tick()
{
    Tick result;
    // Example: at 1 the tick shows 1 and does not stop; the next tick shows 0 and stops.
    result.stop = m_timeout < 1;
    if (m_secondsToStart <= 0) {
        result.shown = m_timeout;
        result.threeMinutesLeft = m_timeout == kWarningSeconds;
        if (m_timeout > std::numeric_limits<qint64>::min())
            --m_timeout;
    } else {
        --m_secondsToStart;
    }
    return result;
}

bool LessonCountdown::delay(qint64 minutes)
{
    qint64 seconds = 0;
    qint64 timeout = 0;
    qint64 total = 0;
    if (__builtin_mul_overflow(minutes, qint64(60), &seconds) || __builtin_add_overflow(m_timeout, seconds, &timeout)
        || __builtin_add_overflow(m_courseTotalTime, seconds, &total))
        return false;
    m_timeout = timeout;
    m_courseTotalTime = total;
    return true;
}
