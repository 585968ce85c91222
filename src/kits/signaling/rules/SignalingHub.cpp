/*
 * The service side of the signaling protocol: it takes each connection's text frames, checks and
 * parses them, and routes each op to login, join, leave, channel or instant sends and logout.
 * Connections map an id to a peer and, once logged in, an account. Sessions map an account to its
 * token, its current connection, its channels and the frames pushed to it. Frames pushed to a
 * session are numbered and kept until the client acknowledges them, so a session outlives its
 * connection for a grace period and a login with its token resumes it by sending them again. The
 * hub learns of connections through connect(), receiveText() or receiveBinary() for each frame,
 * and disconnect() when one ends.
 */
#include "SignalingHub.h"

#include "SignalingProtocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QUuid>

#include <utility>

using namespace SignalingProtocol;

namespace {

bool isValidName(const QString &name)
{
    // Counts UTF-8 bytes, not characters: a name of two-byte letters reaches the bound at half as
    // many letters.
    return !name.isEmpty() && name.toUtf8().size() <= kMaxNameBytes;
}

// A member that must be a text; false when it is missing or of another type.
bool readText(const QJsonObject &frame, QLatin1StringView key, QString *value)
{
    const QJsonValue member = frame.value(key);
    if (!member.isString())
        return false;
    *value = member.toString();
    return true;
}

// Whether a frame still fits the frame bound once push() has numbered it. A
// message's text is escaped again when it is forwarded: a short frame that
// carried control characters unescaped can grow six times over.
bool fitsInFrame(const QJsonObject &frame)
{
    // Worst case: ,"n": is 5 bytes and ,"ack": is 7, and two 16-digit numbers add 32, giving 44,
    // which fits within 48.
    constexpr int kNumberingBytes = 48; // ,"n":N,"ack":M with numbers of up to 16 digits
    return QJsonDocument(frame).toJson(QJsonDocument::Compact).size() + kNumberingBytes <= kMaxFrameBytes;
}

// The message identifier may be missing, else it must be a text.
bool hasValidMessageId(const QJsonObject &frame)
{
    return !frame.contains(Key::id) || frame.value(Key::id).isString();
}

} // namespace

SignalingHub::ConnectionId SignalingHub::connect(Peer *peer)
{
    // A new connection has an empty account, which everywhere below means not logged in on it.
    const ConnectionId id = m_nextId++;
    m_connections.insert(id, Connection{peer, {}});
    return id;
}

void SignalingHub::receiveText(ConnectionId id, const QByteArray &frame)
{
    // Ids already dropped or detached are ignored, so frames still arriving on a closed connection
    // do nothing.
    if (!m_connections.contains(id))
        return;
    // An oversized frame is not answered: the connection is dropped, and its session, if any,
    // waits out its grace.
    if (frame.size() > kMaxFrameBytes) {
        drop(id);
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(frame, &parseError);
    // Bad JSON or a top-level array only earns an error frame; the connection stays open.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        reportBadFrame(id, QStringLiteral("not a JSON object"));
        return;
    }
    handle(id, document.object());
}

void SignalingHub::receiveBinary(ConnectionId id)
{
    if (m_connections.contains(id))
        reportBadFrame(id, QStringLiteral("binary frame"));
}

void SignalingHub::disconnect(ConnectionId id)
{
    // The session is looked up before the connection entry is removed, because the lookup needs
    // that entry's account and id.
    Session *session = sessionOf(id);
    const QString account = m_connections.value(id).account;
    m_connections.remove(id);
    if (!session)
        return;
    session->connection = 0;
    for (Outgoing &outgoing : session->unacked)
        outgoing.deliveredAtMs = kNotHandedOut; // lost on the way, perhaps: sent again on resuming
    // The timer captures the token and this loss's count, so it ends the session only if nothing
    // came between. For example, after a loss, a resume and a second loss, losses is 2 and the
    // first timer, holding 1, does nothing. Using m_timers as the context means the callback never
    // runs once m_timers is destroyed.
    const int loss = ++session->losses;
    QTimer::singleShot(m_policy.sessionGraceMs, &m_timers, [this, account, token = session->token, loss] {
        const auto it = m_sessions.constFind(account);
        if (it != m_sessions.cend() && it->token == token && it->losses == loss && !it->connection)
            endSession(account);
    });
}

SignalingHub::ConnectionId SignalingHub::connectionOf(const QString &account) const
{
    const auto it = m_sessions.constFind(account);
    // 0 both when the account has no session and when its session has lost its connection.
    return it != m_sessions.cend() ? it->connection : 0;
}

QString SignalingHub::accountOf(ConnectionId id) const
{
    return m_connections.value(id).account;
}

QStringList SignalingHub::members(const QString &channel) const
{
    return m_channels.value(channel);
}

QJsonObject SignalingHub::state() const
{
    // Sorted so the dump does not depend on QHash order.
    QStringList accounts = m_sessions.keys();
    accounts.sort();
    QJsonArray accountList;
    for (const QString &account : accounts) {
        const Session &session = *m_sessions.constFind(account);
        accountList.append(QJsonObject{{QString(Key::account), account},
                                       {QStringLiteral("channels"), QJsonArray::fromStringList(session.channels)},
                                       {QStringLiteral("connected"), session.connection != 0},
                                       {QStringLiteral("unacked"), qint64(session.unacked.size())}});
    }
    QJsonObject channels;
    for (auto it = m_channels.cbegin(); it != m_channels.cend(); ++it)
        channels.insert(it.key(), QJsonArray::fromStringList(it.value()));
    return {{QStringLiteral("accounts"), accountList}, {QStringLiteral("channels"), channels}};
}

void SignalingHub::handle(ConnectionId id, const QJsonObject &frame)
{
    // A missing op reads as an empty string and ends up reported as "no op".
    const QString op = frame.value(Key::op).toString();
    // seq, n and ack are checked before anything else, so a mistyped number never reaches login or
    // acknowledgement.
    for (const QLatin1StringView key : {Key::seq, Key::n, Key::ack}) {
        if (frame.contains(key) && !frame.value(key).isDouble()) {
            reportBadFrame(id, QStringLiteral("mistyped ") + QString(key));
            return;
        }
    }
    // Login is handled before numbering: its frame carries no n, and its ack is applied by
    // resume().
    if (op == Op::login)
        return login(id, frame);
    // Only the connection now attached to the session counts. A missing ack reads as 0 and removes
    // no frame numbered above 0.
    if (Session *session = sessionOf(id)) {
        acknowledge(*session, frame.value(Key::ack).toInteger());
        if (frame.contains(Key::n)) {
            const qint64 number = frame.value(Key::n).toInteger();
            // With received at 5: n of 5 or less is a duplicate and is skipped, 6 is taken, and 7
            // means 6 was lost, so the connection is dropped.
            if (number <= session->received)
                return; // sent again after a resume, handled already
            if (number != session->received + 1)
                return drop(id); // frames went missing: the client resumes and sends them again
            session->received = number;
        }
    }
    // An ack frame only carries the acknowledgement applied above.
    if (op == Op::ack)
        return;
    if (op == Op::logout || op == Op::join || op == Op::leave || op == Op::chan || op == Op::inst) {
        // The failure op matches the request kind, so the client can route the notLoggedIn answer
        // to the request that caused it.
        if (m_connections.value(id).account.isEmpty()) {
            const QLatin1StringView failure = op == Op::join    ? Op::joinFail
                                              : op == Op::leave ? Op::leaveFail
                                              : op == Op::logout ? Op::error
                                                                 : Op::sendFail;
            return fail(id, frame, failure, Code::notLoggedIn);
        }
        if (op == Op::logout)
            return logout(id, frame);
        if (op == Op::join)
            return join(id, frame);
        if (op == Op::leave)
            return leave(id, frame);
        if (op == Op::chan)
            return sendToChannel(id, frame);
        return sendInstant(id, frame);
    }
    // An empty op and an unknown op are both reported without closing the connection.
    reportBadFrame(id, op.isEmpty() ? QStringLiteral("no op") : QStringLiteral("unknown op"));
}

void SignalingHub::login(ConnectionId id, const QJsonObject &frame)
{
    LoginRequest request;
    const QJsonValue uid = frame.value(Key::uid);
    QString resumeToken;
    // appId, account and token must be texts and uid a number. The session token is optional, but
    // if it is present it must be a text.
    if (!readText(frame, Key::appId, &request.appId) || !readText(frame, Key::account, &request.account)
        || !readText(frame, Key::token, &request.token) || !uid.isDouble()
        || (frame.contains(Key::session) && !readText(frame, Key::session, &resumeToken))) {
        reportBadFrame(id, QStringLiteral("mistyped login"));
        return;
    }
    const double uidValue = uid.toDouble();
    // The uid must be a whole number from 0 to 4294967295. For example, 12.5 fails because quint64
    // truncates it to 12, and 5e9 fails the range, leading to the refusal below.
    const bool uidFits = uidValue >= 0 && uidValue <= 4294967295.0 && uidValue == double(quint64(uidValue));
    request.uid = uidFits ? quint32(uidValue) : 0;
    // A connection already logged in cannot log in again, even as another account.
    if (!m_connections.value(id).account.isEmpty()) {
        fail(id, frame, Op::loginFail, Code::notAllowed);
        return;
    }
    // The account must be the uid in decimal: uid 42 needs the account "42", so "042" is refused.
    if (!isValidName(request.account) || !uidFits || request.account != QString::number(request.uid)
        || !m_policy.acceptLogin(request)) {
        fail(id, frame, Op::loginFail, Code::refused);
        return;
    }
    const auto existing = m_sessions.find(request.account);
    // A matching token resumes the session. No token or a stale one starts afresh and ends any
    // session the account already has.
    if (existing != m_sessions.end() && !resumeToken.isEmpty() && existing->token == resumeToken)
        return resume(id, request.account, frame);
    if (existing != m_sessions.end()) {
        if (const ConnectionId older = existing->connection) {
            // The older connection is told why before it is detached and closed; endSession then
            // tells the account's channels that it left.
            sendUnnumbered(older, {{QString(Key::op), QString(Op::kicked)}, {QString(Key::code), Code::signedInElsewhere}});
            detachConnection(*existing);
        }
        endSession(request.account);
    }
    Session &session = m_sessions[request.account];
    // m_sessions[] builds a fresh Session, so numbering and acknowledgement restart; only the
    // token new here lets a later login resume it.
    session.token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    session.connection = id;
    m_connections[id].account = request.account;
    answerLogin(id, frame, session, false);
}

void SignalingHub::resume(ConnectionId id, const QString &account, const QJsonObject &frame)
{
    Session &session = m_sessions[account];
    // The client may find its path dead before the service does.
    detachConnection(session);
    session.connection = id;
    m_connections[id].account = account;
    // The login answer carries received, so the client knows which of its own frames to send
    // again.
    answerLogin(id, frame, session, true);
    // Frames the client already had are dropped before the rest are sent again in their original
    // order, after the unnumbered login answer.
    acknowledge(session, frame.value(Key::ack).toInteger());
    Peer *peer = m_connections.value(id).peer;
    for (Outgoing &outgoing : session.unacked) {
        handOut(outgoing);
        peer->deliver(outgoing.frame);
    }
}

void SignalingHub::join(ConnectionId id, const QJsonObject &frame)
{
    QString channel;
    if (!readText(frame, Key::channel, &channel))
        return reportBadFrame(id, QStringLiteral("mistyped join"));
    const QJsonObject named{{QString(Key::channel), channel}};
    if (!isValidName(channel))
        return fail(id, frame, Op::joinFail, Code::badName);
    const QString account = m_connections.value(id).account;
    if (!m_policy.mayJoin(account, channel))
        return fail(id, frame, Op::joinFail, Code::notAllowed);

    QStringList &members = m_channels[channel];
    // Joining a channel twice adds no duplicate but still answers with success and the member
    // list; only a real arrival is announced.
    const bool isNew = !members.contains(account);
    if (isNew) {
        members.append(account);
        m_sessions[account].channels.append(channel);
    }
    // The joiner gets the success answer first, then the member list, and only then do the others
    // hear of the arrival.
    answer(id, frame, Op::joinOk, named);
    QJsonObject list = named;
    list.insert(Key::op, QString(Op::joined));
    list.insert(Key::members, QJsonArray::fromStringList(members));
    send(id, list);
    if (!isNew)
        return;
    const QJsonObject arrival{{QString(Key::op), QString(Op::userJoined)},
                              {QString(Key::channel), channel},
                              {QString(Key::account), account}};
    for (const QString &member : m_channels.value(channel))
        if (member != account)
            push(member, arrival);
}

void SignalingHub::leave(ConnectionId id, const QJsonObject &frame)
{
    QString channel;
    if (!readText(frame, Key::channel, &channel))
        return reportBadFrame(id, QStringLiteral("mistyped leave"));
    const QString account = m_connections.value(id).account;
    // Membership is checked on the session's own list.
    if (!inChannel(account, channel))
        return fail(id, frame, Op::leaveFail, Code::notInChannel);
    leaveChannel(account, channel);
    answer(id, frame, Op::leaveOk, {{QString(Key::channel), channel}});
}

void SignalingHub::sendToChannel(ConnectionId id, const QJsonObject &frame)
{
    QString channel;
    QString text;
    if (!readText(frame, Key::channel, &channel) || !readText(frame, Key::msg, &text) || !hasValidMessageId(frame))
        return reportBadFrame(id, QStringLiteral("mistyped chan"));
    // The length check comes before membership, so an oversized message to a foreign channel is
    // reported as too long.
    if (text.toUtf8().size() > kMaxMessageBytes)
        return fail(id, frame, Op::sendFail, Code::messageTooLong);
    const QString account = m_connections.value(id).account;
    if (!inChannel(account, channel))
        return fail(id, frame, Op::sendFail, Code::notInChannel);
    const QJsonObject message{{QString(Key::op), QString(Op::chan)},
                              {QString(Key::channel), channel},
                              {QString(Key::from), account},
                              {QString(Key::msg), text}};
    // Checked after building the forwarded frame, since escaping can make it larger than the frame
    // that came in.
    if (!fitsInFrame(message))
        return fail(id, frame, Op::sendFail, Code::messageTooLong);
    // The sender hears its own message too, after the answer to its send.
    // Members whose connection is lost get it when they resume.
    answer(id, frame, Op::sendOk);
    // Every member, the sender included, gets the message; members without a connection keep it
    // for a resume.
    for (const QString &member : m_channels.value(channel))
        push(member, message);
}

void SignalingHub::sendInstant(ConnectionId id, const QJsonObject &frame)
{
    QString to;
    QString text;
    if (!readText(frame, Key::to, &to) || !readText(frame, Key::msg, &text) || !hasValidMessageId(frame))
        return reportBadFrame(id, QStringLiteral("mistyped inst"));
    if (!isValidName(to))
        return fail(id, frame, Op::sendFail, Code::badName);
    if (text.toUtf8().size() > kMaxMessageBytes)
        return fail(id, frame, Op::sendFail, Code::messageTooLong);
    // A session with a lost connection counts as present, and the message waits in it.
    if (!m_sessions.contains(to))
        return fail(id, frame, Op::sendFail, Code::notPresent);
    const QJsonObject message{{QString(Key::op), QString(Op::inst)},
                              {QString(Key::from), m_connections.value(id).account},
                              {QString(Key::msg), text}};
    if (!fitsInFrame(message))
        return fail(id, frame, Op::sendFail, Code::messageTooLong);
    answer(id, frame, Op::sendOk);
    push(to, message);
}

void SignalingHub::logout(ConnectionId id, const QJsonObject &frame)
{
    // The session ends before the answer is sent, so send() finds no session and the answer goes
    // unnumbered.
    endSession(m_connections.value(id).account);
    m_connections[id].account.clear();
    answer(id, frame, Op::logoutOk);
}

void SignalingHub::answerLogin(ConnectionId id, const QJsonObject &request, const Session &session, bool resumed)
{
    QJsonObject frame{{QString(Key::op), QString(Op::loginOk)},
                      {QString(Key::session), session.token},
                      {QString(Key::resumed), resumed},
                      {QString(Key::ack), session.received}};
    if (request.contains(Key::seq))
        frame.insert(Key::seq, request.value(Key::seq));
    // Sent unnumbered: the client cannot put it in order before it knows the session.
    sendUnnumbered(id, frame);
}

bool SignalingHub::inChannel(const QString &account, const QString &channel) const
{
    const auto it = m_sessions.constFind(account);
    return it != m_sessions.cend() && it->channels.contains(channel);
}

SignalingHub::Session *SignalingHub::sessionOf(ConnectionId id)
{
    const QString account = m_connections.value(id).account;
    const auto it = account.isEmpty() ? m_sessions.end() : m_sessions.find(account);
    // Null when the connection is not logged in, has no session, or is a stale id its session no
    // longer points to.
    return it != m_sessions.end() && it->connection == id ? &*it : nullptr;
}

void SignalingHub::leaveChannel(const QString &account, const QString &channel)
{
    m_sessions[account].channels.removeAll(channel);
    // operator[] may insert an empty entry; it is removed below with any channel left empty.
    QStringList &members = m_channels[channel];
    members.removeAll(account);
    // Copied because removing the channel would leave the reference dangling before the loop.
    const QStringList remaining = members;
    if (remaining.isEmpty())
        m_channels.remove(channel);
    const QJsonObject departure{{QString(Key::op), QString(Op::userLeft)},
                                {QString(Key::channel), channel},
                                {QString(Key::account), account}};
    for (const QString &member : remaining)
        push(member, departure);
}

void SignalingHub::endSession(const QString &account)
{
    if (!m_sessions.contains(account))
        return;
    // Iterates over a copy, since leaveChannel removes each channel from this very list.
    for (const QString &channel : QStringList(m_sessions[account].channels))
        leaveChannel(account, channel);
    m_sessions.remove(account);
}

void SignalingHub::detachConnection(Session &session)
{
    // The connection is cleared first, so calling this on a session without one does nothing.
    const ConnectionId id = std::exchange(session.connection, 0);
    if (!id)
        return;
    Peer *peer = m_connections.value(id).peer;
    // Removing the entry makes receiveText ignore anything more from this id.
    m_connections.remove(id);
    if (peer)
        peer->close();
}

void SignalingHub::acknowledge(Session &session, qint64 ack)
{
    // Acknowledgement is cumulative: unacked is in push order, so an ack of 7 drops every frame
    // numbered 7 or lower from the front.
    while (!session.unacked.empty() && session.unacked.front().number <= ack) {
        session.unackedBytes -= session.unacked.front().frame.size();
        session.unacked.pop_front();
    }
}

void SignalingHub::send(ConnectionId id, const QJsonObject &frame)
{
    // A connection attached to its session gets numbered frames; any other gets plain frames.
    if (sessionOf(id))
        push(m_connections.value(id).account, frame);
    else
        sendUnnumbered(id, frame);
}

void SignalingHub::push(const QString &account, QJsonObject frame)
{
    const auto it = m_sessions.find(account);
    // After an overflow, pushes are dropped until the session ends.
    if (it == m_sessions.end() || it->overflowed)
        return;
    Session &session = *it;
    const qint64 number = session.nextNumber++;
    frame.insert(Key::n, number);
    // Each pushed frame also acknowledges what the client sent, so the client needs no separate
    // ack.
    frame.insert(Key::ack, session.received);
    const QByteArray bytes = QJsonDocument(frame).toJson(QJsonDocument::Compact);
    if (overflows(session, bytes.size())) {
        // A client that takes nothing: its session ends, once the frame in hand is handled.
        session.overflowed = true;
        // Deferred so the frame being handled finishes first. The token check keeps a newer
        // session of the same account from being ended.
        QTimer::singleShot(0, &m_timers, [this, account, token = session.token] {
            const auto it = m_sessions.find(account);
            if (it == m_sessions.end() || it->token != token)
                return;
            detachConnection(*it);
            endSession(account);
        });
        return;
    }
    // The serialized bytes are kept, so a resume sends exactly what was first sent.
    session.unacked.push_back({number, bytes});
    session.unackedBytes += bytes.size();
    // Without a connection, the frame only waits for a resume.
    if (session.connection) {
        handOut(session.unacked.back());
        m_connections.value(session.connection).peer->deliver(bytes);
    }
}

// What is handed to a connection leaves once the hub's event loop runs again,
// and only then can the client acknowledge it: a burst handled in one long
// pass (a slow or busy service) does not use up the client's patience.
void SignalingHub::handOut(Outgoing &outgoing)
{
    outgoing.deliveredAtMs = kHandedOutThisPass;
    // One stamp per pass, however many frames are handed out.
    if (!std::exchange(m_stampPending, true))
        QTimer::singleShot(0, &m_timers, [this] { stampHandedOut(); });
}

void SignalingHub::stampHandedOut()
{
    m_stampPending = false;
    const qint64 now = m_clock.elapsed();
    for (Session &session : m_sessions) {
        // Frames handed out in this pass form the tail of each queue (push appends, resume marks
        // them all), so the walk stops at the first frame stamped earlier.
        for (auto it = session.unacked.rbegin(); it != session.unacked.rend(); ++it) {
            if (it->deliveredAtMs != kHandedOutThisPass)
                break;
            it->deliveredAtMs = now;
        }
    }
}

bool SignalingHub::overflows(const Session &session, qint64 frameBytes) const
{
    // The byte bound applies in every case, connected or not.
    if (session.unackedBytes + frameBytes > kMaxUnackedBytes)
        return true;
    // A burst pushes frames faster than any client acknowledges them (the
    // acknowledgements may wait behind the burst itself), so the frames bound
    // counts only frames a connected client has had time to acknowledge: it
    // holds when the newest of the oldest kMaxUnackedFrames has been out that
    // long. Frames kept for a lost connection are bounded by their bytes
    // alone, and frames handed out in this pass are not judged yet.
    if (int(session.unacked.size()) < kMaxUnackedFrames)
        return false;
    // Only the frame at position kMaxUnackedFrames is looked at. Frames before it were out at
    // least as long, so if it waited past the patience, the client is not taking frames.
    const qint64 deliveredAt = session.unacked[kMaxUnackedFrames - 1].deliveredAtMs;
    return deliveredAt >= 0 && m_clock.elapsed() - deliveredAt >= m_policy.unackedFramesPatienceMs;
}

void SignalingHub::sendUnnumbered(ConnectionId id, const QJsonObject &frame)
{
    // Unknown ids are skipped without error.
    const auto it = m_connections.constFind(id);
    if (it != m_connections.cend())
        it->peer->deliver(QJsonDocument(frame).toJson(QJsonDocument::Compact));
}

void SignalingHub::answer(ConnectionId id, const QJsonObject &request, QLatin1StringView op, const QJsonObject &extra)
{
    QJsonObject frame = extra;
    frame.insert(Key::op, QString(op));
    // seq and id are echoed so the client can match the answer to its request.
    if (request.contains(Key::seq))
        frame.insert(Key::seq, request.value(Key::seq));
    if (request.contains(Key::id))
        frame.insert(Key::id, request.value(Key::id));
    send(id, frame);
}

void SignalingHub::fail(ConnectionId id, const QJsonObject &request, QLatin1StringView op, int code)
{
    QJsonObject extra{{QString(Key::code), code}};
    // The channel is echoed when the request named one, whether it was valid or not.
    if (request.contains(Key::channel))
        extra.insert(Key::channel, request.value(Key::channel));
    answer(id, request, op, extra);
}

void SignalingHub::reportBadFrame(ConnectionId id, const QString &reason)
{
    // Like answers, the error is numbered when the connection has a session.
    send(id, {{QString(Key::op), QString(Op::error)}, {QString(Key::code), Code::badFrame}, {QString(Key::reason), reason}});
}

void SignalingHub::drop(ConnectionId id)
{
    // The peer is read before disconnect() removes its entry; disconnect() starts the session's
    // grace, then the peer is closed.
    Peer *peer = m_connections.value(id).peer;
    disconnect(id);
    if (peer)
        peer->close();
}
