#pragma once

#include "kits/signaling/rules/SignalingHub.h"

#include <QHttpServerResponse>
#include <QJsonArray>
#include <QObject>

#include <map>
#include <memory>

class QHttpServer;
class QHttpServerRequest;
class MediaRelayThread;
struct Lesson;
struct ServiceState;

// A teacher (or course consultant, or class teacher) of a seeded lesson, played
// by the service itself through the control path, so that a student client has
// somebody in its lesson's channel. Each scripted account talks to the channel
// rules directly, in-process, and keeps what it receives. Control commands
// (loopback only), under /__control/teacher/:
//   join?course=UUID[&as=teacher|cc|cr]  log in and join the lesson's channel
//   leave[?as=...]                       leave and log out (all when no "as")
//   channel[?as=...][&chunk=UNITS]       the POST body to the channel, as it is or
//                                        cut into chunk commands of UNITS units
//   received                             every frame the scripted accounts got, and
//                                        under "commands" the channel's commands
//                                        with chunk commands joined per sender,
//                                        under "instants" the instant messages and
//                                        under "stopRecords" the "24" commands
//   instant?to=ACCOUNT[&as=...]          the POST body as an instant message
//   mute?video=0|1&audio=0|1             the teacher's picture or tone held back (1) or sent
//   leavePolicy?answer=ok|no|none        how a student's request to end the lesson
//                                        ("00") is answered ("ok" at first)
//   ask[?as=...]                         "00" to the lesson's student: a request to end it
//   delay?minutes=M[&as=...]             "21": the lesson is extended by M minutes
//   clock?duration=MS[&as=...]           "25": the lesson clock reads MS milliseconds
// The teacher also takes part in the lesson's media channel while joined,
// with a moving test picture and a tone (MediaRelay).
// and the page /__control/teacher.html.
class ScriptedTeacher
{
public:
    ScriptedTeacher(ServiceState &state, SignalingHub &hub);
    ~ScriptedTeacher();

    void install(QHttpServer &server);
    // The relay in which the teacher's media plays.
    void setMediaRelay(MediaRelayThread *relay) { m_media = relay; }

private:
    class ScriptedPeer;

    QHttpServerResponse answer(const QString &command, const QHttpServerRequest &request);
    QHttpServerResponse join(const QString &courseUuid, const QString &role);
    QHttpServerResponse leave(const QString &role);
    QHttpServerResponse send(const QString &role, QJsonObject frame);
    QHttpServerResponse sendCommand(const QString &role, const QString &code, const QJsonObject &param);
    // Answers a student's "00" by the leave policy, after the current frame
    // has been handled.
    void answerLeaveRequest(const QString &account, const QString &from);
    // The scripted account playing the role ("teacher" when empty), if joined.
    ScriptedPeer *peerFor(const QString &role) const;
    void release(const QString &role);

    ServiceState &m_state;
    SignalingHub &m_hub;
    std::map<QString, std::unique_ptr<ScriptedPeer>> m_peers; // by role
    QJsonArray m_received;
    QJsonArray m_commands; // {from, to, command}
    MediaRelayThread *m_media = nullptr;
    QString m_leavePolicy = QStringLiteral("ok");
    QObject m_context; // queued answers are dropped with the teacher
};
