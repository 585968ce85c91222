#pragma once

#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class AgoraRtcEngineDelegate;
class AgoraRtcEngineKit;
class KoBeautySwitchState;
class KoVideosAreaV;
class LessonLifecycle;
class VideoSession;

// The lesson's media half: the process's engine set up in its order, the
// media channel joined once, the video sessions and their tiles, and the
// channel left at the close. The engine stays the process's; this holds it
// only during the lesson. Main thread only.
class ClassRoomMedia
{
public:
    // What the engine needs of the lesson.
    struct Lesson
    {
        QString appId;
        qint64 channelProfile = 0;
        QString channelKey;
        QString channelId;
        quint64 studentUid = 0;
    };

    ClassRoomMedia(AgoraRtcEngineDelegate &delegate, KoBeautySwitchState &beauty, LessonLifecycle &life);
    ~ClassRoomMedia();
    ClassRoomMedia(const ClassRoomMedia &) = delete;
    ClassRoomMedia &operator=(const ClassRoomMedia &) = delete;

    void setLesson(const Lesson &lesson) { m_lesson = lesson; }
    void setVideosArea(KoVideosAreaV *videos) { m_videos = videos; }

    // The camera's preview and the join of the media channel (the engine and
    // the own session made first).
    void loadAgoraKit();
    // The engine, made and set up on first use.
    AgoraRtcEngineKit *rtcEngine();
    AgoraRtcEngineKit *engineIfLoaded() const { return m_rtcEngine; }
    // The student's own session (user id 0), made and bound on first use.
    VideoSession *localSession();
    VideoSession *remoteSession() const { return m_remoteSession; }
    VideoSession *fetchSessionOfUid(quint64 uid) const;
    // The session of a remote user, made (and its tile shown) on first use.
    VideoSession *videoSessionOfUid(quint64 uid);
    void deleteSessionWith(quint64 uid);
    int videoSessionCount() const { return int(m_videoSessions.size()); }

    // The student's own video stops (the right to speak handed on).
    void stopOwnVideo();
    // Leaves the media channel, stops the camera and drops every session.
    void leave();

private:
    AgoraRtcEngineDelegate &m_delegate;
    KoBeautySwitchState &m_beauty;
    LessonLifecycle &m_life;
    Lesson m_lesson;
    QPointer<KoVideosAreaV> m_videos;
    AgoraRtcEngineKit *m_rtcEngine = nullptr;
    std::vector<std::unique_ptr<VideoSession>> m_videoSessions;
    VideoSession *m_localSession = nullptr;
    VideoSession *m_remoteSession = nullptr;
};
