#pragma once

#include <QTimer>

#include <functional>
#include <memory>

// A one-shot timer of the ping run; tests put their own in its place.
class PingTimer
{
public:
    virtual ~PingTimer() = default;
    // Fires once after the delay; a running timer starts over.
    virtual void start(int delayMs, std::function<void()> fire) = 0;
    virtual void stop() = 0;
};

// The ordinary timer on the current thread's event loop.
class QtPingTimer : public PingTimer
{
public:
    QtPingTimer();
    void start(int delayMs, std::function<void()> fire) override;
    void stop() override;

private:
    QTimer m_timer;
    std::function<void()> m_fire;
};
