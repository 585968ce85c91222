#pragma once

#include "kits/rtc/AgoraRtcVideoCanvas.h"

#include <QPointer>
#include <QWidget>

#include <atomic>

// One video stream of the lesson: the view the engine draws it in and its
// canvas (user id 0: the student's own camera). The hosting view belongs to
// the session until a container takes it; the session deletes it either way.
// Main thread only, but for setVideoMute.
class VideoSession
{
public:
    explicit VideoSession(quint64 uid);
    ~VideoSession();
    VideoSession(const VideoSession &) = delete;
    VideoSession &operator=(const VideoSession &) = delete;

    quint64 uid() const { return m_canvas.uid(); }
    QWidget *hostingView() const { return m_hostingView; }
    const AgoraRtcVideoCanvas &canvas() const { return m_canvas; }
    bool isVideoMuted() const { return m_videoMuted; }
    // Hides the hosting view (muted) or shows it; from any thread, the view
    // changes on the main thread.
    void setVideoMute(bool muted);

private:
    QPointer<QWidget> m_hostingView;
    AgoraRtcVideoCanvas m_canvas;
    std::atomic<bool> m_videoMuted{false};
};
