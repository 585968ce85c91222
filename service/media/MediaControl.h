#pragma once

#include <QHttpServerResponse>

class MediaRelayThread;
class QHttpServer;
class QHttpServerRequest;

// The media relay's test control, under /__control/media/, loopback peers only:
//   received             what the relay received from each uid (counts, fps, last picture)
//   drop[?uid=U]         cuts every connection (or one uid's, the scripted teacher included) without a word
// The scripted teacher's media follow /__control/teacher/join, mute and leave.
class MediaControl
{
public:
    explicit MediaControl(MediaRelayThread &relay) : m_relay(relay) {}
    void install(QHttpServer &server);

private:
    QHttpServerResponse answer(const QString &command, const QHttpServerRequest &request);

    MediaRelayThread &m_relay;
};
