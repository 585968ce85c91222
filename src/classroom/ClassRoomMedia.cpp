/*
 * Owns the lesson's media side. rtcEngine lazily takes the process-wide engine and configures it
 * once. localSession binds the own tile (uid 0), and loadAgoraKit then previews and joins.
 * Sessions are owned by m_videoSessions, while m_localSession and m_remoteSession are raw views
 * into it. These views are nulled whenever their session is erased or leave clears everything.
 */
#include "classroom/ClassRoomMedia.h"

#include "classroom/LessonLifecycle.h"
#include "classroom/VideoSession.h"
#include "classroom/beauty/KoBeautySwitchState.h"
#include "classroom/beauty/KoVideoSourceHandler.h"
#include "classroom/videos/KoVideoContainer.h"
#include "classroom/videos/KoVideosAreaV.h"
#include "foundation/JsonValue.h"
#include "kits/rtc/AgoraRtcEngineKit.h"

#include <QJsonObject>

#include <algorithm>

ClassRoomMedia::ClassRoomMedia(AgoraRtcEngineDelegate &delegate, KoBeautySwitchState &beauty, LessonLifecycle &life)
    : m_delegate(delegate)
    , m_beauty(beauty)
    , m_life(life)
{
}

ClassRoomMedia::~ClassRoomMedia() = default;

void ClassRoomMedia::loadAgoraKit()
{
    // The engine comes first because localSession binds its canvas to it; the later rtcEngine call
    // inside localSession returns this cached pointer.
    AgoraRtcEngineKit *engine = rtcEngine();
    localSession();
    engine->startPreview();
    engine->joinChannelByToken(m_lesson.channelKey, m_lesson.channelId, QString(), m_lesson.studentUid, {});
    // The lifecycle hears of the join only after joinChannelByToken has been called.
    m_life.mediaJoinRequested();
}

AgoraRtcEngineKit *ClassRoomMedia::rtcEngine()
{
    // Setup runs again after leave, which nulls the pointer.
    if (m_rtcEngine)
        return m_rtcEngine;
    m_rtcEngine = AgoraRtcEngineKit::sharedEngineWithAppId(m_lesson.appId, &m_delegate);
    m_rtcEngine->setParameters(JsonValue::stringify(QJsonObject{{QStringLiteral("rtc.log_filter"), 32783}}));
    m_rtcEngine->setChannelProfile(int(m_lesson.channelProfile));
    m_rtcEngine->setVideoProfile(20, true);
    // The client role is set only for the live-broadcasting profile.
    if (m_lesson.channelProfile == AgoraChannelProfileLiveBroadcasting)
        m_rtcEngine->setClientRole(AgoraClientRoleBroadcaster);
    // The camera through the beauty filter, on or off as the student left it.
    m_rtcEngine->setVideoSource(m_beauty.makeVideoSource());
    m_rtcEngine->setLocalVideoMirrorMode(AgoraVideoMirrorModeDisabled);
    m_rtcEngine->enableVideo();
    return m_rtcEngine;
}

VideoSession *ClassRoomMedia::localSession()
{
    if (m_localSession)
        return m_localSession;
    // Uid 0 marks the student's own session; deleteSessionWith(0) and stopOwnVideo rely on it.
    m_videoSessions.push_back(std::make_unique<VideoSession>(0));
    m_localSession = m_videoSessions.back().get();
    AgoraRtcEngineKit *engine = rtcEngine();
    engine->setupLocalVideo(m_localSession->canvas());
    engine->enableLocalVideo(true);
    engine->startPreview();
    return m_localSession;
}

VideoSession *ClassRoomMedia::fetchSessionOfUid(quint64 uid) const
{
    for (const auto &session : m_videoSessions) {
        if (session->uid() == uid)
            return session.get();
    }
    return nullptr;
}

VideoSession *ClassRoomMedia::videoSessionOfUid(quint64 uid)
{
    if (VideoSession *session = fetchSessionOfUid(uid))
        return session;
    m_videoSessions.push_back(std::make_unique<VideoSession>(uid));
    // A new remote session replaces whatever m_remoteSession pointed to; the older session stays
    // in the vector.
    m_remoteSession = m_videoSessions.back().get();
    // The QPointer is null when no area was set or it was destroyed; the tile is then not added.
    if (m_videos)
        m_videos->remoteVideoContainer()->addVideoView(m_remoteSession->hostingView());
    return m_remoteSession;
}

void ClassRoomMedia::deleteSessionWith(quint64 uid)
{
    auto found = std::find_if(m_videoSessions.begin(), m_videoSessions.end(),
                              [uid](const auto &session) { return session->uid() == uid; });
    if (found == m_videoSessions.end())
        return;
    // The views are cleared before erase destroys the session through its unique_ptr, so they
    // never dangle.
    if (found->get() == m_localSession)
        m_localSession = nullptr;
    if (found->get() == m_remoteSession)
        m_remoteSession = nullptr;
    m_videoSessions.erase(found);
}

void ClassRoomMedia::stopOwnVideo()
{
    // Without an engine nothing was started, so there is nothing to stop.
    if (!m_rtcEngine)
        return;
    deleteSessionWith(0);
    m_rtcEngine->stopPreview();
    m_rtcEngine->enableLocalVideo(false);
}

void ClassRoomMedia::leave()
{
    if (!m_rtcEngine)
        return;
    m_rtcEngine->leaveChannel({});
    m_rtcEngine->stopPreview();
    // The video source is detached before the sessions are cleared. The engine pointer is only
    // dropped, not destroyed, since the engine is shared.
    m_rtcEngine->setVideoSource(nullptr);
    m_localSession = nullptr;
    m_remoteSession = nullptr;
    m_videoSessions.clear();
    m_rtcEngine = nullptr;
}
