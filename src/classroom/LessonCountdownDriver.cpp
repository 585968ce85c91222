/*
 * Drives a LessonCountdown by how many whole seconds the injected clock says have passed since
 * start, applying ticks until that many have run. The repeating timer and the zero-delay single
 * shot only trigger this catch-up. cancel, which a stopping tick also calls, clears m_active and
 * ends the loop at once.
 */
#include "classroom/LessonCountdownDriver.h"

#include <chrono>

namespace {

qint64 steadyNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

LessonCountdownDriver::LessonCountdownDriver(SteadyClock clock, QObject *parent)
    : QObject(parent)
{
    setClock(std::move(clock));
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &LessonCountdownDriver::applyDueTicks);
}

void LessonCountdownDriver::setClock(SteadyClock clock)
{
    // An empty clock falls back to the system's steady clock, so m_clock can always be called.
    m_clock = clock ? std::move(clock) : SteadyClock(steadyNowMs);
}

void LessonCountdownDriver::start(const LessonCountdown &countdown)
{
    m_countdown = countdown;
    m_startMs = m_clock();
    m_ticksApplied = 0;
    m_active = true;
    m_timer.start();
    QTimer::singleShot(0, this, &LessonCountdownDriver::applyDueTicks);
}

void LessonCountdownDriver::cancel()
{
    m_active = false;
    m_timer.stop();
}

bool LessonCountdownDriver::delay(qint64 minutes)
{
    if (!m_countdown.delay(minutes))
        return false;
    emit timeShown(m_countdown.timeout());
    return true;
}

void LessonCountdownDriver::applyDueTicks()
{
    // The first tick is due at the start, then one more per whole second.
    const qint64 due = (m_clock() - m_startMs) / kTickMs + 1;
    while (m_active && m_ticksApplied < due) {
        ++m_ticksApplied;
        const LessonCountdown::Tick tick = m_countdown.tick();
        if (tick.stop)
            cancel();
        if (tick.shown)
            emit timeShown(*tick.shown);
        if (tick.threeMinutesLeft)
            emit threeMinutesLeft();
    }
}
