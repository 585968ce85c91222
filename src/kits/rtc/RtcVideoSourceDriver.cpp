/*
 * Keeps one video source and its Consumer in step with whether frames are needed. setSource()
 * first releases the old source. It then adopts a new one only if it agrees to initialise, hands
 * it a fresh Consumer wrapping the sink, and starts it when frames are already needed. setNeeded()
 * starts or stops the source on each change, and m_started keeps the starts and stops paired.
 */
#include "kits/rtc/RtcVideoSourceDriver.h"

#include <QMutex>

// The consumer handed to one source. Detached when the source is let go, so a
// frame still on its way from the capture thread goes nowhere.
class RtcVideoSourceDriver::Consumer : public AgoraVideoFrameConsumer
{
public:
    explicit Consumer(FrameSink sink)
        : m_sink(std::move(sink))
    {
    }

    void consumePixelBuffer(const QImage &pixelBuffer, qint64 timestamp, int rotation) override
    {
        // The lock makes detach() wait for a frame being delivered, so once detach() returns the
        // sink is not called again.
        QMutexLocker lock(&m_mutex);
        if (m_sink && !pixelBuffer.isNull())
            m_sink(pixelBuffer, timestamp, rotation);
    }

    void detach()
    {
        QMutexLocker lock(&m_mutex);
        m_sink = nullptr;
    }

private:
    QMutex m_mutex;
    FrameSink m_sink;
};

RtcVideoSourceDriver::RtcVideoSourceDriver(FrameSink sink)
    : m_sink(std::move(sink))
{
}

RtcVideoSourceDriver::~RtcVideoSourceDriver()
{
    if (m_consumer)
        m_consumer->detach();
}

void RtcVideoSourceDriver::setSource(std::shared_ptr<AgoraVideoSourceProtocol> source)
{
    // Setting the same source again does nothing: it is neither released nor set up anew.
    if (source == m_source)
        return;
    release();
    if (!source)
        return;
    // The answer is discarded; only the call is made, before shouldInitialize().
    source->bufferType();
    // A source that declines is not kept. hasSource() stays false, and that source is neither
    // stopped nor disposed.
    if (!source->shouldInitialize())
        return;
    m_consumer = std::make_shared<Consumer>(m_sink);
    source->setConsumer(m_consumer);
    m_source = std::move(source);
    if (m_needed) {
        m_started = true;
        m_source->shouldStart();
    }
}

void RtcVideoSourceDriver::setNeeded(bool needed)
{
    m_needed = needed;
    if (!m_source || needed == m_started)
        return;
    m_started = needed;
    if (needed)
        m_source->shouldStart();
    else
        m_source->shouldStop();
}

void RtcVideoSourceDriver::release()
{
    if (!m_source)
        return;
    auto source = std::move(m_source);
    m_source.reset();
    // The consumer is detached before the source is stopped, so frames still arriving from the
    // capture thread are dropped.
    m_consumer->detach();
    m_consumer.reset();
    // The source is stopped only if it was started, and then disposed exactly once.
    if (m_started) {
        m_started = false;
        source->shouldStop();
    }
    source->shouldDispose();
}
