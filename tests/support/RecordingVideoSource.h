#pragma once

#include "kits/rtc/AgoraVideoSourceProtocol.h"

#include <QMutex>
#include <QStringList>

// A video source for tests: logs what the engine asks of it, in order, and
// feeds frames to the consumer it was given when the test says so.
class RecordingVideoSource : public AgoraVideoSourceProtocol
{
public:
    QStringList calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    void clearCalls()
    {
        QMutexLocker lock(&m_mutex);
        m_calls.clear();
    }
    bool isStarted() const
    {
        QMutexLocker lock(&m_mutex);
        return m_started;
    }
    // Feeds one frame to the consumer, as a camera would from its thread.
    void feed(const QImage &frame, qint64 timestamp = 0)
    {
        std::shared_ptr<AgoraVideoFrameConsumer> sink = consumer();
        if (sink)
            sink->consumePixelBuffer(frame, timestamp, 0);
    }

    std::shared_ptr<AgoraVideoFrameConsumer> consumer() const override
    {
        QMutexLocker lock(&m_mutex);
        return m_consumer;
    }
    void setConsumer(std::shared_ptr<AgoraVideoFrameConsumer> consumer) override
    {
        log(QStringLiteral("setConsumer"));
        QMutexLocker lock(&m_mutex);
        m_consumer = std::move(consumer);
    }
    bool shouldInitialize() override
    {
        log(QStringLiteral("shouldInitialize"));
        return m_initializes;
    }
    void shouldStart() override
    {
        log(QStringLiteral("shouldStart"));
        QMutexLocker lock(&m_mutex);
        m_started = true;
    }
    void shouldStop() override
    {
        log(QStringLiteral("shouldStop"));
        QMutexLocker lock(&m_mutex);
        m_started = false;
    }
    void shouldDispose() override { log(QStringLiteral("shouldDispose")); }
    int bufferType() override
    {
        log(QStringLiteral("bufferType"));
        return AgoraVideoBufferTypePixelBuffer;
    }

    bool m_initializes = true;

private:
    void log(const QString &call)
    {
        QMutexLocker lock(&m_mutex);
        m_calls << call;
    }

    mutable QMutex m_mutex;
    QStringList m_calls;
    std::shared_ptr<AgoraVideoFrameConsumer> m_consumer;
    bool m_started = false;
};
