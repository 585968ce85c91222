/*
 * Plays lesson participants inside the service. answer turns each control request into a join, a
 * leave or a send through one ScriptedPeer per role. Each peer hands its frames straight to the
 * hub and reads the rules' reply, which its deliver stored in lastAnswer. Frames that are not
 * answers go to m_received, channel commands are joined per sender into m_commands, and a
 * student's "00" gets a deferred reply by the leave policy. A successful teacher join starts the
 * teacher's media in the relay when one is set, and leaving stops it.
 */
#include "signaling/ScriptedTeacher.h"

#include "ServiceState.h"
#include "kits/signaling/rules/SignalingProtocol.h"
#include "media/MediaRelayThread.h"
#include "signaling/ChunkedCommands.h"
#include "signaling/SignalingKey.h"

#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QTimer>

using namespace SignalingProtocol;

namespace {

const QLatin1StringView kTeacher{"teacher"};

// Any role other than the three gives null, which join answers with 400.
const Participant *participant(const Lesson &lesson, const QString &role)
{
    if (role == kTeacher)
        return &lesson.teacher;
    if (role == u"cc")
        return &lesson.courseConsultant;
    if (role == u"cr")
        return &lesson.classTeacher;
    return nullptr;
}

QHttpServerResponse failure(QHttpServerResponse::StatusCode status, const QString &text)
{
    return QHttpServerResponse(QJsonObject{{QStringLiteral("error"), text}}, status);
}

// The rules' replies to a peer's own requests; deliver keeps these as lastAnswer instead of
// recording them.
bool isAnswer(const QString &op)
{
    return op == Op::loginOk || op == Op::loginFail || op == Op::joinOk || op == Op::joinFail || op == Op::leaveOk
           || op == Op::leaveFail || op == Op::sendOk || op == Op::sendFail || op == Op::logoutOk || op == Op::error;
}

} // namespace

// One scripted account's link to the channel rules. The rules answer
// synchronously, so after each frame handed to them the answer is at hand.
// It numbers its frames and acknowledges the rules' as a client does; being
// in-process it never loses them, so it keeps none to send again.
class ScriptedTeacher::ScriptedPeer : public SignalingHub::Peer
{
public:
    ScriptedPeer(ScriptedTeacher &owner, QString account) : owner(owner), account(std::move(account)) {}

    void deliver(const QByteArray &frame) override
    {
        QJsonObject object = QJsonDocument::fromJson(frame).object();
        if (object.value(Key::n).isDouble()) {
            const qint64 number = object.value(Key::n).toInteger();
            // A number at or below the highest already seen is a repeat and is dropped whole, so
            // it is neither acknowledged nor recorded again.
            if (number <= received)
                return;
            received = number;
            // Not from inside the rules' delivery, and once for a burst.
            if (!ackPending) {
                // Deferred to the event loop, so a burst of frames gets a single ack carrying the
                // highest number received when it runs. The ack dies with ackContext if the peer
                // is destroyed first.
                ackPending = true;
                QTimer::singleShot(0, &ackContext, [this] {
                    ackPending = false;
                    if (!closed)
                        owner.m_hub.receiveText(connection, QJsonDocument(QJsonObject{{QString(Key::op), QString(Op::ack)},
                                                                                      {QString(Key::ack), received}})
                                                                .toJson(QJsonDocument::Compact));
                });
            }
        }
        // The transport numbering is stripped, so stored frames and answers hold only their
        // content.
        object.remove(Key::n);
        object.remove(Key::ack);
        if (isAnswer(object.value(Key::op).toString())) {
            lastAnswer = object;
            return;
        }
        object.insert(QStringLiteral("to"), account);
        owner.m_received.append(object);
        // A "00" instant message is a student's request to end the lesson.
        if (object.value(Key::op) == Op::inst && object.value(Key::msg).toString() == u"00")
            owner.answerLeaveRequest(account, object.value(Key::from).toString());
        if (object.value(Key::op) == Op::chan) {
            const QString from = object.value(Key::from).toString();
            // Only a complete command is recorded; arrival comes from a counter in the shared
            // state and orders commands across all peers.
            if (const std::optional<QString> command = joiner.take(from, object.value(Key::msg).toString()))
                owner.m_commands.append(QJsonObject{{QString(Key::from), from}, {QStringLiteral("to"), account},
                                                    {QStringLiteral("arrival"), ++owner.m_state.arrivals},
                                                    {QStringLiteral("command"), *command}});
        }
    }
    // Only marks the peer; its owner disconnects it from the hub and removes it.
    void close() override { closed = true; }

    // lastAnswer is cleared first, so a request the rules do not answer returns an empty object.
    // Login goes out unnumbered; every later frame carries the next number and the highest number
    // received so far.
    QJsonObject request(QJsonObject frame)
    {
        lastAnswer = {};
        const bool numbered = frame.value(Key::op) != Op::login;
        if (numbered) {
            frame.insert(Key::n, nextNumber);
            frame.insert(Key::ack, received);
        }
        // An oversized frame never reaches the hub and is answered here with sendFail and
        // messageTooLong.
        const QByteArray bytes = QJsonDocument(frame).toJson(QJsonDocument::Compact);
        // Refused here, as a client refuses what the rules would close its
        // connection for (a text of control characters grows six times over).
        if (bytes.size() > kMaxFrameBytes)
            return {{QString(Key::op), QString(Op::sendFail)}, {QString(Key::code), Code::messageTooLong}};
        // Adding the bool moves the number on only for numbered frames that were actually sent.
        nextNumber += numbered;
        owner.m_hub.receiveText(connection, bytes);
        return lastAnswer;
    }

    ScriptedTeacher &owner;
    QString account;
    QString channel;
    QString courseUuid;
    SignalingHub::ConnectionId connection = 0;
    QJsonObject lastAnswer;
    bool closed = false;
    ChunkedCommands::Joiner joiner;
    qint64 nextNumber = 1;
    qint64 received = 0;
    bool ackPending = false;
    QObject ackContext; // pending acknowledgements go with the peer
};

ScriptedTeacher::ScriptedTeacher(ServiceState &state, SignalingHub &hub)
    : m_state(state)
    , m_hub(hub)
{
}

// Remaining connections are dropped without leave or logout frames.
ScriptedTeacher::~ScriptedTeacher()
{
    for (const auto &[role, peer] : m_peers)
        m_hub.disconnect(peer->connection);
}

// Both routes refuse any caller that is not on the loopback address.
void ScriptedTeacher::install(QHttpServer &server)
{
    server.route("/__control/teacher.html", [](const QHttpServerRequest &request) {
        if (!request.remoteAddress().isLoopback())
            return QHttpServerResponse(QHttpServerResponse::StatusCode::Forbidden);
        QFile page(QStringLiteral(":/devservice/teacher.html"));
        page.open(QIODevice::ReadOnly);
        return QHttpServerResponse(QByteArrayLiteral("text/html; charset=utf-8"), page.readAll());
    });
    server.route("/__control/teacher/<arg>", [this](const QString &command, const QHttpServerRequest &request) {
        if (!request.remoteAddress().isLoopback())
            return QHttpServerResponse(QHttpServerResponse::StatusCode::Forbidden);
        return answer(command, request);
    });
}

QHttpServerResponse ScriptedTeacher::answer(const QString &command, const QHttpServerRequest &request)
{
    const QUrlQuery query = request.query();
    const auto item = [&query](const QString &name) { return query.queryItemValue(name, QUrl::FullyDecoded); };
    const QString role = item(QStringLiteral("as")).isEmpty() ? QString(kTeacher) : item(QStringLiteral("as"));
    const QString body = QString::fromUtf8(request.body());
    // Leave reads "as" raw rather than defaulting to teacher, so an empty "as" leaves every role.
    if (command == u"join")
        return join(item(QStringLiteral("course")), role);
    if (command == u"leave")
        return leave(item(QStringLiteral("as")));
    // Without a relay, mute matches no branch and ends in 404.
    if (command == u"mute" && m_media) {
        const auto flag = [&](const QString &name) -> std::optional<bool> {
            if (!query.hasQueryItem(name))
                return std::nullopt;
            return item(name) == u"1";
        };
        m_media->teacherMute(flag(QStringLiteral("video")), flag(QStringLiteral("audio")));
        return QJsonObject{{QStringLiteral("muted"), true}};
    }
    if (command == u"channel") {
        const ScriptedPeer *peer = peerFor(role);
        const int chunkUnits = item(QStringLiteral("chunk")).toInt();
        // A chunk size of 0 or none sends the body whole. An empty body with a chunk size gives no
        // pieces and a bare 200.
        const QStringList messages = chunkUnits > 0 ? ChunkedCommands::cut(body, chunkUnits) : QStringList{body};
        QHttpServerResponse result(QHttpServerResponse::StatusCode::Ok);
        // Every piece is sent even if an earlier one fails; the response is that of the last
        // piece. Without a joined peer the channel is empty and send answers 409.
        for (const QString &message : messages) {
            result = send(role, {{QString(Key::op), QString(Op::chan)},
                                 {QString(Key::channel), peer ? peer->channel : QString()},
                                 {QString(Key::msg), message}});
        }
        return result;
    }
    if (command == u"instant")
        return send(role, {{QString(Key::op), QString(Op::inst)},
                           {QString(Key::to), item(QStringLiteral("to"))},
                           {QString(Key::msg), body}});
    if (command == u"received") {
        // Only peers still open are listed.
        QJsonArray accounts;
        for (const auto &[name, peer] : m_peers)
            if (!peer->closed)
                accounts.append(QJsonObject{{QString(Key::account), peer->account}, {QString(Key::channel), peer->channel}});
        QJsonArray instants;
        for (const QJsonValue &frame : std::as_const(m_received))
            if (frame.toObject().value(Key::op) == Op::inst)
                instants.append(frame);
        QJsonArray stopRecords;
        for (const QJsonValue &entry : std::as_const(m_commands)) {
            const QString text = entry.toObject().value(QStringLiteral("command")).toString();
            // A command that is not JSON yields an empty methodtype and is not a stop record.
            if (QJsonDocument::fromJson(text.toUtf8()).object().value(QStringLiteral("methodtype")).toString() == u"24")
                stopRecords.append(entry);
        }
        return QJsonObject{{QStringLiteral("received"), m_received},
                           {QStringLiteral("commands"), m_commands},
                           {QStringLiteral("accounts"), accounts},
                           {QStringLiteral("instants"), instants},
                           {QStringLiteral("stopRecords"), stopRecords}};
    }
    if (command == u"leavePolicy") {
        const QString answer = item(QStringLiteral("answer"));
        if (answer != u"ok" && answer != u"no" && answer != u"none")
            return failure(QHttpServerResponse::StatusCode::BadRequest, QStringLiteral("answer is ok, no or none"));
        m_leavePolicy = answer;
        return QJsonObject{{QStringLiteral("leavePolicy"), m_leavePolicy}};
    }
    // With no peer, lesson or student, the message goes to an empty account and the rules answer
    // it.
    if (command == u"ask") {
        const ScriptedPeer *peer = peerFor(role);
        const Lesson *lesson = peer ? m_state.seed.lesson(peer->courseUuid) : nullptr;
        const Account *student = lesson ? m_state.seed.accountByPhone(lesson->studentPhone) : nullptr;
        return send(role, {{QString(Key::op), QString(Op::inst)},
                           {QString(Key::to), student ? QString::number(student->agoraUid) : QString()},
                           {QString(Key::msg), QStringLiteral("00")}});
    }
    // A missing or non-numeric value becomes 0.
    if (command == u"delay")
        return sendCommand(role, QStringLiteral("21"),
                           {{QStringLiteral("delayTime"), item(QStringLiteral("minutes")).toLongLong()}});
    if (command == u"clock")
        return sendCommand(role, QStringLiteral("25"),
                           {{QStringLiteral("duration"), item(QStringLiteral("duration")).toLongLong()}});
    return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
}

QHttpServerResponse ScriptedTeacher::join(const QString &courseUuid, const QString &role)
{
    const Lesson *lesson = m_state.seed.lesson(courseUuid);
    if (!lesson)
        return failure(QHttpServerResponse::StatusCode::NotFound, QStringLiteral("no such lesson"));
    const Participant *who = participant(*lesson, role);
    if (!who)
        return failure(QHttpServerResponse::StatusCode::BadRequest, QStringLiteral("as is teacher, cc or cr"));

    // An earlier peer in this role leaves and logs out first, so joining again replaces it.
    release(role);
    auto peer = std::make_unique<ScriptedPeer>(*this, QString::number(who->agoraUid));
    peer->channel = lesson->signallingChannelId;
    peer->courseUuid = lesson->courseUuid;
    // The peer is connected before its first request, because request sends through this
    // connection.
    peer->connection = m_hub.connect(peer.get());
    const QString token = SignalingKey::forAccount(m_state.signalingSecret, who->agoraUid);
    const QJsonObject login = peer->request({{QString(Key::op), QString(Op::login)},
                                             {QString(Key::appId), m_state.options.appId},
                                             {QString(Key::account), peer->account},
                                             {QString(Key::uid), double(who->agoraUid)},
                                             {QString(Key::token), token}});
    const QJsonObject joined = peer->request({{QString(Key::op), QString(Op::join)}, {QString(Key::channel), peer->channel}});
    // Success needs both loginOk and joinOk.
    const bool ok = login.value(Key::op) == Op::loginOk && joined.value(Key::op) == Op::joinOk;
    const QJsonObject result{{QStringLiteral("joined"), ok},
                             {QString(Key::account), peer->account},
                             {QString(Key::channel), peer->channel},
                             {QString(Key::members), QJsonArray::fromStringList(m_hub.members(peer->channel))}};
    // The peer is kept even when login or join failed, so later sends go through it and get the
    // rules' refusal.
    m_peers[role] = std::move(peer);
    if (ok && role == kTeacher && m_media)
        m_media->teacherJoin(*lesson);
    return result;
}

QHttpServerResponse ScriptedTeacher::leave(const QString &role)
{
    QJsonArray left;
    QStringList roles;
    // Roles are collected first, because release erases from the map being walked.
    for (const auto &[name, peer] : m_peers)
        if (role.isEmpty() || name == role) {
            roles.append(name);
            left.append(peer->account);
        }
    for (const QString &name : roles)
        release(name);
    // Media stops only when the teacher is among those leaving.
    if (m_media && roles.contains(QString(kTeacher)))
        m_media->teacherLeave();
    return QJsonObject{{QStringLiteral("left"), left}};
}

QHttpServerResponse ScriptedTeacher::send(const QString &role, QJsonObject frame)
{
    ScriptedPeer *peer = peerFor(role);
    if (!peer)
        return failure(QHttpServerResponse::StatusCode::Conflict, QStringLiteral("not joined"));
    const QJsonObject reply = peer->request(frame);
    // "sent" is true only for sendOk; the rules' code, if any, is passed on.
    QJsonObject result{{QStringLiteral("sent"), reply.value(Key::op) == Op::sendOk}};
    if (reply.contains(Key::code))
        result.insert(Key::code, reply.value(Key::code));
    return result;
}

QHttpServerResponse ScriptedTeacher::sendCommand(const QString &role, const QString &code, const QJsonObject &param)
{
    const ScriptedPeer *peer = peerFor(role);
    // The parameters become a compact JSON string inside methodparam, and the whole command is
    // then another JSON string in msg.
    const QJsonObject command{{QStringLiteral("methodtype"), code},
                              {QStringLiteral("methodparam"),
                               QString::fromUtf8(QJsonDocument(param).toJson(QJsonDocument::Compact))},
                              {QStringLiteral("scaling"), QString()}};
    return send(role, {{QString(Key::op), QString(Op::chan)},
                       {QString(Key::channel), peer ? peer->channel : QString()},
                       {QString(Key::msg), QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact))}});
}

void ScriptedTeacher::answerLeaveRequest(const QString &account, const QString &from)
{
    // Under "none" the request is left unanswered.
    if (m_leavePolicy == u"none")
        return;
    QJsonObject answer{{QString(Key::op), QString(Op::inst)}, {QString(Key::to), from}, {QString(Key::msg), m_leavePolicy}};
    // Under "ok" the answer also carries the id that names an agreement.
    if (m_leavePolicy == u"ok")
        answer.insert(Key::id, QStringLiteral("Agree_leave_classroom"));
    // Not from inside the rules' delivery of the request.
    QTimer::singleShot(0, &m_context, [this, account, answer] {
        // The peer is looked up by account when the answer runs, because it may have been released
        // or closed since the request arrived. m_context drops the answer if the teacher is
        // destroyed first.
        for (const auto &[role, peer] : m_peers)
            if (peer->account == account && !peer->closed)
                peer->request(answer);
    });
}

ScriptedTeacher::ScriptedPeer *ScriptedTeacher::peerFor(const QString &role) const
{
    const auto it = m_peers.find(role);
    // A closed peer counts as not joined.
    return it != m_peers.end() && !it->second->closed ? it->second.get() : nullptr;
}

void ScriptedTeacher::release(const QString &role)
{
    const auto it = m_peers.find(role);
    if (it == m_peers.end())
        return;
    ScriptedPeer &peer = *it->second;
    // A closed peer sends nothing; otherwise it leaves the channel and logs out before the hub
    // connection is dropped.
    if (!peer.closed) {
        peer.request({{QString(Key::op), QString(Op::leave)}, {QString(Key::channel), peer.channel}});
        peer.request({{QString(Key::op), QString(Op::logout)}});
    }
    m_hub.disconnect(peer.connection);
    // Erasing destroys the peer, and with it any acknowledgement still pending on its ackContext.
    m_peers.erase(it);
}
