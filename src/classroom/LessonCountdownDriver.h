#pragma once

#include "classroom/LessonCountdown.h"

#include <QObject>
#include <QTimer>

#include <functional>

// Runs a lesson countdown on the main thread: the first tick at once, then one
// tick per whole second on a steady clock. A precise timer wakes it about
// once a second; when the main thread was busy for longer, every second that
// passed is still applied, so a stall never slows the lesson. Delays change the
// same countdown on the same thread, so no change is lost.
class LessonCountdownDriver : public QObject
{
    Q_OBJECT

public:
    // Milliseconds on a steady clock.
    using SteadyClock = std::function<qint64()>;

    static constexpr int kTickMs = 1000;

    explicit LessonCountdownDriver(SteadyClock clock = {}, QObject *parent = nullptr);
    // Before start: the clock to read (none: the system's steady clock).
    void setClock(SteadyClock clock);

    // Starts counting down from the countdown; the first tick runs as soon as
    // the event loop turns (the caller shows the starting value itself).
    void start(const LessonCountdown &countdown);
    // Stops the timer; no further tick runs.
    void cancel();
    bool isActive() const { return m_active; }
    const QTimer &timer() const { return m_timer; }
    const LessonCountdown &countdown() const { return m_countdown; }

    // Extends the lesson (see LessonCountdown::delay); a stopped countdown
    // stays stopped. Emits timeShown with the new remaining time.
    bool delay(qint64 minutes);

    // Applies every tick that is due by the clock; the timer calls it.
    void applyDueTicks();

signals:
    // The label shows this many seconds now.
    void timeShown(qint64 seconds);
    // A tick showed exactly three minutes left.
    void threeMinutesLeft();

private:
    SteadyClock m_clock;
    QTimer m_timer;
    LessonCountdown m_countdown;
    qint64 m_startMs = 0;
    qint64 m_ticksApplied = 0;
    bool m_active = false;
};
