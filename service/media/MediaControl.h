#pragma once

#include <QHttpServerResponse>

class MediaRelay;
class QHttpServer;
class QHttpServerRequest;
struct ServiceState;

// The media relay's test control, under /__control/media/, loopback peers only:
//   received             what the relay received from each uid (counts, fps, last picture)
//   drop[?uid=U]         cuts every connection (or one uid's, the scripted teacher included) without a word
//   teacher?action=join&course=C | action=mute&video=0|1&audio=0|1 | action=leave
//                        the scripted teacher's media in lesson C
class MediaControl
{
public:
    MediaControl(ServiceState &state, MediaRelay &relay) : m_state(state), m_relay(relay) {}
    void install(QHttpServer &server);

private:
    QHttpServerResponse answer(const QString &command, const QHttpServerRequest &request);

    ServiceState &m_state;
    MediaRelay &m_relay;
};
