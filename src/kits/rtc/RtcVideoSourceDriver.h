#pragma once

#include "kits/rtc/AgoraVideoSourceProtocol.h"

#include <QImage>

#include <functional>
#include <memory>

// Drives the life of a video source for an engine, on the main thread: a new
// source is asked for its buffer type and whether it initialises, and gets the
// engine's consumer; it is started once when frames are first needed and
// stopped when nothing needs them; a source replaced or removed is stopped (if
// started) and disposed once. Frames reach the sink from the source's thread;
// a source that has been let go reaches it no more.
class RtcVideoSourceDriver
{
public:
    using FrameSink = std::function<void(const QImage &frame, qint64 timestamp, int rotation)>;

    explicit RtcVideoSourceDriver(FrameSink sink);
    ~RtcVideoSourceDriver();
    RtcVideoSourceDriver(const RtcVideoSourceDriver &) = delete;
    RtcVideoSourceDriver &operator=(const RtcVideoSourceDriver &) = delete;

    // nullptr removes the current source.
    void setSource(std::shared_ptr<AgoraVideoSourceProtocol> source);
    // The source in use: set, and willing to initialise.
    bool hasSource() const { return m_source != nullptr; }
    const std::shared_ptr<AgoraVideoSourceProtocol> &source() const { return m_source; }

    // Whether anything needs frames now (a preview, a channel); starts or
    // stops the source when that changes.
    void setNeeded(bool needed);
    bool isStarted() const { return m_started; }

private:
    class Consumer;

    void release();

    FrameSink m_sink;
    std::shared_ptr<AgoraVideoSourceProtocol> m_source;
    std::shared_ptr<Consumer> m_consumer;
    bool m_needed = false;
    bool m_started = false;
};
