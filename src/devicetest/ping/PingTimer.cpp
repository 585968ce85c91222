/*
 * A single-shot QTimer whose timeout runs the callback given to the latest start.
 */
#include "devicetest/ping/PingTimer.h"

QtPingTimer::QtPingTimer()
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        // Copied first, so a callback that calls start or stop keeps running.
        if (const auto fire = m_fire)
            fire();
    });
}

void QtPingTimer::start(int delayMs, std::function<void()> fire)
{
    m_fire = std::move(fire);
    m_timer.start(delayMs);
}

void QtPingTimer::stop()
{
    m_timer.stop();
    m_fire = nullptr;
}
