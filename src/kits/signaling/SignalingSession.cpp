/*
 * Runs the signaling protocol on the client's thread. A login state machine (LoggedOut, LoggingIn,
 * LoggedIn, Reconnecting, Suspended) spreads connection attempts over a retry budget and, once
 * logged in, keeps a session that can be resumed. Each outgoing frame gets a number n and stays in
 * m_unacked until the service's ack covers it; each request also gets a seq, mapped in m_requests
 * to its Request, so that answers, refusals and losses reach the right callback. Incoming numbered
 * frames advance m_received, which each write carries back as ack. After a loss, attempts resume
 * with the session token and resend what was not acknowledged; a new session instead rejoins the
 * channels.
 */
#include "kits/signaling/SignalingSession.h"

#include "kits/signaling/rules/SignalingProtocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSet>

using namespace SignalingProtocol;

Q_LOGGING_CATEGORY(lcSignaling, "vantiko.signaling")

namespace {

// Counts UTF-8 bytes, not characters, so a non-ASCII name reaches kMaxNameBytes sooner.
bool isValidName(const QString &name)
{
    return !name.isEmpty() && name.toUtf8().size() <= kMaxNameBytes;
}

QString describe(int code)
{
    switch (code) {
    case Code::notLoggedIn:
        return QStringLiteral("not logged in");
    case Code::messageTooLong:
        return QStringLiteral("message longer than %1 bytes").arg(kMaxMessageBytes);
    case Code::badName:
        return QStringLiteral("name empty or longer than %1 bytes").arg(kMaxNameBytes);
    case Code::queueFull:
        return QStringLiteral("too many messages waiting for the connection");
    case Code::connectionLost:
        return QStringLiteral("connection lost");
    case Code::logoutRequested:
        return QStringLiteral("logged out");
    case Code::unconfirmed:
        return QStringLiteral("connection lost before the service confirmed it");
    default:
        // Any other code is taken as the service's own refusal.
        return QStringLiteral("refused by the service (%1)").arg(code);
    }
}

} // namespace

// The callbacks belong to the caller; the session holds only a reference to them.
SignalingSession::SignalingSession(SignalingTransportFactory factory, SignalingCallbacks &callbacks, int secondMs)
    : m_factory(std::move(factory))
    , m_callbacks(callbacks)
    , m_secondMs(secondMs)
{
    m_attemptTimer.setSingleShot(true);
    m_retryTimer.setSingleShot(true);
    m_ackTimer.setSingleShot(true);
    m_ackTimer.setInterval(kAckDelayMs);
    m_graceTimer.setSingleShot(true);
    // The grace period is scaled by secondMs like the retry budget: with secondMs 1000 it is
    // kSessionGraceMs, and with secondMs 10 it is a hundredth of that.
    m_graceTimer.setInterval(int(qint64(kSessionGraceMs) * m_secondMs / 1000));
    connect(&m_attemptTimer, &QTimer::timeout, this, &SignalingSession::attemptFailed);
    connect(&m_ackTimer, &QTimer::timeout, this, &SignalingSession::sendAck);
    // The retry timer fires when the next attempt's share of the budget begins.
    connect(&m_retryTimer, &QTimer::timeout, this, &SignalingSession::startAttempt);
    connect(&m_graceTimer, &QTimer::timeout, this, [this] {
        // A session that was resumed or ended in the meantime ignores the end of the grace period.
        if (m_state == State::Suspended)
            forgetSession();
    });
}

SignalingSession::~SignalingSession()
{
    dropTransport();
}

void SignalingSession::login(const Login &login)
{
    // The same account resumes the held session, keeping its unacknowledged frames, requests and
    // channels. m_loginResumes makes the outcome answer this login with onLoginSuccess or
    // onLoginFailed rather than onReconnected or onLogout.
    if (m_state == State::Suspended) {
        if (login.account == m_login.account) {
            qCInfo(lcSignaling) << "resuming the session of" << login.account;
            m_login = login;
            m_login.retryCount = qMax(1, login.retryCount);
            m_login.retryTimeInS = qMax(1, login.retryTimeInS);
            m_state = State::Reconnecting;
            m_loginResumes = true;
            startAttempts();
            return;
        }
        // Another account drops the held session, refusing what waits with connectionLost, and
        // then logs in afresh.
        forgetSession();
    }
    // LoggingIn, LoggedIn and Reconnecting refuse a second login.
    if (m_state != State::LoggedOut) {
        m_callbacks.invoke(&SignalingCallbackSet::onError, Code::notAllowed, QStringLiteral("already logged in"));
        return;
    }
    if (!isValidName(login.account)) {
        m_callbacks.invoke(&SignalingCallbackSet::onLoginFailed, Code::refused);
        return;
    }
    m_login = login;
    // At least one attempt and one second, so the per-attempt share never divides by zero or comes
    // out as zero.
    m_login.retryCount = qMax(1, login.retryCount);
    m_login.retryTimeInS = qMax(1, login.retryTimeInS);
    m_state = State::LoggingIn;
    startAttempts();
}

void SignalingSession::join(const QString &channel)
{
    const Request request{Kind::Join, channel, {}, {}};
    if (!isValidName(channel))
        return refuse(request, Code::badName);
    submit({{QString(Key::op), QString(Op::join)}, {QString(Key::channel), channel}}, request);
}

void SignalingSession::leave(const QString &channel)
{
    // Removed at once, even before the service answers, so a new session does not join this
    // channel again.
    m_channels.removeAll(channel);
    submit({{QString(Key::op), QString(Op::leave)}, {QString(Key::channel), channel}}, Request{Kind::Leave, channel, {}, {}});
}

void SignalingSession::sendToChannel(const QString &channel, const QStringList &msgs, const SignalingMessageId &msgID,
                                     SignalingSendFailure failed)
{
    sendMessages(Op::chan, Key::channel, channel, msgs, msgID, std::move(failed));
}

void SignalingSession::sendInstant(const QString &account, const QString &msg, const SignalingMessageId &msgID)
{
    sendMessages(Op::inst, Key::to, account, {msg}, msgID, {});
}

void SignalingSession::sendMessages(QLatin1StringView op, QLatin1StringView targetKey, const QString &target,
                                    const QStringList &msgs, const SignalingMessageId &msgID,
                                    SignalingSendFailure failed)
{
    // The channel is kept only for channel messages; instant messages record none.
    const Request request{Kind::Send, targetKey == Key::channel ? target : QString(), msgID,
                          failed ? std::make_shared<FailureReport>(FailureReport{std::move(failed)}) : nullptr};
    QList<QJsonObject> frames;
    // The first problem found sets the code: a bad name wins over a message that is too long.
    int code = isValidName(target) ? 0 : Code::badName;
    for (const QString &msg : msgs) {
        QJsonObject frame{{QString(Key::op), QString(op)}, {QString(targetKey), target}, {QString(Key::msg), msg}};
        if (msgID)
            frame.insert(Key::id, *msgID);
        // Escaping can make a frame far longer than its text: one the service
        // would refuse would be sent again on every resume.
        if (msg.toUtf8().size() > kMaxMessageBytes
            || QJsonDocument(frame).toJson(QJsonDocument::Compact).size() + kFrameNumbersBytes > kMaxFrameBytes)
            code = code ? code : Code::messageTooLong;
        frames.append(frame);
    }
    // All pieces are admitted together: three pieces when room remains for two are all refused.
    if (!code)
        code = admission(int(frames.size()));
    if (code) {
        // One refusal per piece, so each piece is answered like a message of its own; the shared
        // report still runs failed only once.
        for (qsizetype i = 0; i < frames.size(); ++i)
            refuse(request, code);
        return;
    }
    for (const QJsonObject &frame : std::as_const(frames))
        enqueue(frame, request);
}

void SignalingSession::logout()
{
    if (m_state == State::LoggedOut)
        return;
    qCInfo(lcSignaling) << "logging out" << m_login.account;
    // Disconnecting first keeps the transport's closed signal from reaching transportClosed and
    // starting a reconnect.
    if (m_state == State::LoggedIn && m_transport) {
        enqueue({{QString(Key::op), QString(Op::logout)}}, Request{Kind::Logout, {}, {}, {}});
        // The transport sends what it holds, then goes by itself.
        m_transport->disconnect(this);
        m_transport.release()->close();
    } else {
        refuseWaiting(Code::logoutRequested); // never sent on a live connection
    }
    endSession();
    m_callbacks.invoke(&SignalingCallbackSet::onLogout, Code::logoutRequested);
}

int SignalingSession::admission(int frames) const
{
    switch (m_state) {
    case State::LoggedIn:
    case State::Reconnecting:
    case State::Suspended:
        // Unacknowledged frames count too. While reconnecting or suspended, requests are still
        // held for a resume.
        return int(m_unacked.size()) + frames > kMaxHeldFrames ? Code::queueFull : 0;
    case State::LoggingIn: // not logged in yet: nothing is held before the first login
    case State::LoggedOut:
        break;
    }
    // Without a session there is nothing to hold a request for.
    return Code::notLoggedIn;
}

void SignalingSession::submit(QJsonObject frame, const Request &request)
{
    if (const int code = admission(1))
        return refuse(request, code);
    enqueue(std::move(frame), request);
}

void SignalingSession::enqueue(QJsonObject frame, const Request &request)
{
    // seq pairs an answer with its request and stays with the frame across a new session, whereas
    // n is renumbered.
    const qint64 seq = m_nextSeq++;
    frame.insert(Key::seq, seq);
    m_requests.insert(seq, request);
    queue(std::move(frame));
}

void SignalingSession::queue(QJsonObject frame, bool written)
{
    const qint64 number = m_nextNumber++;
    // insert replaces an earlier n when startNewSession queues a frame again.
    frame.insert(Key::n, number);
    m_unacked.push_back({number, frame, written});
    // A frame is written only while logged in with a transport; otherwise it waits in m_unacked
    // for a resume.
    if (m_state == State::LoggedIn && write(std::move(frame)))
        m_unacked.back().written = true;
}

bool SignalingSession::write(QJsonObject frame)
{
    if (!m_transport)
        return false;
    // Every frame carries the ack of all frames received, so a separate ack frame is no longer
    // needed for now.
    frame.insert(Key::ack, m_received);
    m_ackTimer.stop();
    m_transport->sendText(QJsonDocument(frame).toJson(QJsonDocument::Compact));
    return true;
}

void SignalingSession::acknowledged(qint64 ack)
{
    // Acks are cumulative: with 4, 5 and 6 waiting, ack 5 leaves only 6.
    while (!m_unacked.empty() && m_unacked.front().number <= ack)
        m_unacked.pop_front();
}

void SignalingSession::sendAck()
{
    // The ack frame carries no n and is not held.
    if (m_state == State::LoggedIn && m_transport)
        write({{QString(Key::op), QString(Op::ack)}});
}

void SignalingSession::refuse(const Request &request, int code)
{
    // The pieces of one command share a FailureReport, so failed runs once even when every piece
    // is refused.
    if (request.failure && !request.failure->reported) {
        request.failure->reported = true;
        request.failure->failed(code);
    }
    switch (request.kind) {
    case Kind::Send:
        m_callbacks.invoke(&SignalingCallbackSet::onMessageSendError, request.msgID, code);
        break;
    case Kind::Join:
        m_callbacks.invoke(&SignalingCallbackSet::onChannelJoinFailed, request.channel, code);
        // A join failure is reported only through onChannelJoinFailed, not through onError.
        return;
    case Kind::Leave:
    case Kind::Logout:
        break;
    }
    m_callbacks.invoke(&SignalingCallbackSet::onError, code, describe(code));
}

void SignalingSession::refuseWaiting(int code)
{
    // The waiting frames are taken out before any callback runs.
    const std::deque<Outgoing> waiting = std::exchange(m_unacked, {});
    const auto requestOf = [this](const Outgoing &outgoing) {
        return m_requests.value(outgoing.frame.value(Key::seq).toInteger());
    };
    // A command of several pieces of which one never went out cannot have
    // arrived whole.
    QSet<const FailureReport *> incomplete;
    // The first pass finds commands that have a piece which was never written.
    for (const Outgoing &outgoing : waiting)
        if (!outgoing.written)
            incomplete.insert(requestOf(outgoing).failure.get());
    for (const Outgoing &outgoing : waiting) {
        const auto request = m_requests.constFind(outgoing.frame.value(Key::seq).toInteger());
        if (request == m_requests.cend())
            continue;
        // A request is reported as unconfirmed only after a lost connection, when its frame was
        // written and no piece of its command stayed unwritten. With piece a written and piece b
        // not, both get connectionLost; with both written, both get unconfirmed.
        const bool mayHaveArrived = code == Code::connectionLost && outgoing.written
                                    && (!request->failure || !incomplete.contains(request->failure.get()));
        refuse(*request, mayHaveArrived ? Code::unconfirmed : code);
    }
    m_requests.clear();
}

void SignalingSession::startAttempts()
{
    // The attempt count and the budget clock restart together.
    m_attempt = 0;
    m_budget.start();
    startAttempt();
}

void SignalingSession::startAttempt()
{
    // Any earlier attempt's transport goes before the new one is made.
    dropTransport();
    ++m_attempt;
    qCInfo(lcSignaling).nospace() << "connecting as " << m_login.account << " (attempt " << m_attempt << " of "
                                  << m_login.retryCount << ")";
    m_transport = m_factory();
    SignalingTransport *transport = m_transport.get();
    connect(transport, &SignalingTransport::opened, this, [this] {
        // A fresh seq for each attempt, so a late answer to an earlier attempt does not match
        // m_loginSeq.
        m_loginSeq = m_nextSeq++;
        QJsonObject frame{{QString(Key::op), QString(Op::login)},
                          {QString(Key::appId), m_login.appId},
                          {QString(Key::account), m_login.account},
                          {QString(Key::uid), qint64(m_login.uid)},
                          {QString(Key::token), m_login.token},
                          {QString(Key::device), m_login.deviceID},
                          {QString(Key::seq), m_loginSeq}};
        // A held token asks the service to resume, telling it how far frames were received.
        if (!m_sessionToken.isEmpty()) {
            frame.insert(Key::session, m_sessionToken);
            frame.insert(Key::ack, m_received);
        }
        // The login frame is sent directly: it carries no n and is not held.
        m_transport->sendText(QJsonDocument(frame).toJson(QJsonDocument::Compact));
    });
    connect(transport, &SignalingTransport::textReceived, this, &SignalingSession::received);
    connect(transport, &SignalingTransport::binaryReceived, this,
            [this] { reportBadFrame(QStringLiteral("binary frame")); });
    m_frameTooLarge = false;
    // The flag is reset for each attempt and read by transportClosed.
    connect(transport, &SignalingTransport::frameTooLarge, this, [this] { m_frameTooLarge = true; });
    connect(transport, &SignalingTransport::closed, this, &SignalingSession::transportClosed);
    // Each attempt gets an equal share: 10 s with 5 attempts gives 2000 ms each.
    m_attemptTimer.start(qint64(m_login.retryTimeInS) * m_secondMs / m_login.retryCount);
    transport->open();
}

void SignalingSession::attemptFailed()
{
    m_attemptTimer.stop();
    dropTransport();
    if (m_attempt >= m_login.retryCount) {
        // A first login reports unreachable; a lost session reports connectionLost.
        giveUp(m_state == State::LoggingIn ? Code::unreachable : Code::connectionLost);
        return;
    }
    // Attempts are spread over the budget: the next starts when this one's share ends.
    const qint64 slice = qint64(m_login.retryTimeInS) * m_secondMs / m_login.retryCount;
    // Attempt k+1 starts k shares after the budget began, or at once if that time has passed: with
    // 2000 ms shares, attempt 1 closing at 500 ms waits 1500 ms.
    m_retryTimer.start(qMax<qint64>(0, m_attempt * slice - m_budget.elapsed()));
}

void SignalingSession::loggedIn(const QJsonObject &answer)
{
    m_attemptTimer.stop();
    m_graceTimer.stop();
    const bool reconnected = m_state == State::Reconnecting;
    // True for a first login and for a resume that login() asked for; the flag is cleared here.
    const bool answersLogin = !reconnected || std::exchange(m_loginResumes, false);
    const QString token = answer.value(Key::session).toString();
    m_state = State::LoggedIn;
    qCInfo(lcSignaling) << "logged in as" << m_login.account;
    // A first login stores the token and has nothing to resend.
    if (!reconnected) {
        m_sessionToken = token;
        m_callbacks.invoke(&SignalingCallbackSet::onLoginSuccess);
        return;
    }
    // Without resumed, or with another token, the service holds a new session, so numbering starts
    // again.
    if (!answer.value(Key::resumed).toBool() || token != m_sessionToken) {
        m_sessionToken = token;
        startNewSession();
    } else {
        qCInfo(lcSignaling) << "session resumed";
        // Drops what the service got and writes the rest again; write fails only without a
        // transport.
        acknowledged(answer.value(Key::ack).toInteger());
        for (Outgoing &outgoing : m_unacked)
            outgoing.written = write(outgoing.frame) || outgoing.written;
        if (!answersLogin)
            m_callbacks.invoke(&SignalingCallbackSet::onReconnected);
    }
    // The program had heard that the connection was lost and asked to log in.
    if (answersLogin && m_state == State::LoggedIn)
        m_callbacks.invoke(&SignalingCallbackSet::onLoginSuccess);
}

void SignalingSession::startNewSession()
{
    qCInfo(lcSignaling) << "a new session; joining the channels again";
    // -1 means no earlier refusal of a large frame counts against the new session.
    m_received = 0;
    m_refusedAfter = -1;
    m_nextNumber = 1;
    // The held frames are queued again after the join frames, so the joins go first; written is
    // kept for refuseWaiting.
    const std::deque<Outgoing> unacked = std::exchange(m_unacked, {});
    m_rejoining = m_channels;
    for (const QString &channel : std::as_const(m_channels))
        enqueue({{QString(Key::op), QString(Op::join)}, {QString(Key::channel), channel}}, Request{Kind::Join, channel, {}, {}});
    for (const Outgoing &outgoing : unacked)
        queue(outgoing.frame, outgoing.written);
    // With no channels to rejoin the session is reconnected at once; otherwise the last joined
    // push or join failure reports it.
    if (m_rejoining.isEmpty())
        m_callbacks.invoke(&SignalingCallbackSet::onReconnected);
}

void SignalingSession::giveUp(int loginCode)
{
    qCInfo(lcSignaling).nospace() << "giving up after " << m_attempt << (m_attempt == 1 ? " attempt" : " attempts")
                                  << ", code " << loginCode;
    if (m_state == State::LoggingIn) {
        endSession(); // nothing is held before the first login
        m_callbacks.invoke(&SignalingCallbackSet::onLoginFailed, loginCode);
        return;
    }
    // Reads and clears the flag before suspend(), so the outcome answers the login that asked for
    // the resume.
    const bool answersLogin = std::exchange(m_loginResumes, false);
    suspend();
    if (answersLogin)
        m_callbacks.invoke(&SignalingCallbackSet::onLoginFailed, loginCode);
    else // 102, or the service's refusal of the session's key (tried no more)
        m_callbacks.invoke(&SignalingCallbackSet::onLogout, loginCode);
}

void SignalingSession::suspend()
{
    m_attemptTimer.stop();
    m_retryTimer.stop();
    m_ackTimer.stop();
    dropTransport();
    m_state = State::Suspended;
    // The grace timer starts when the connection is lost. Once it has run out, the session is
    // forgotten and its waiting requests are refused at once.
    if (!m_graceTimer.isActive())
        forgetSession();
    else
        qCInfo(lcSignaling) << "keeping the session for a later login";
}

void SignalingSession::forgetSession()
{
    qCInfo(lcSignaling) << "the session can no longer be resumed";
    refuseWaiting(Code::connectionLost);
    endSession();
}

void SignalingSession::transportClosed()
{
    // A close before the login was answered counts as a failed attempt.
    if (m_state != State::LoggedIn)
        return attemptFailed();
    if (m_frameTooLarge) {
        // The service sends the refused frame again on every resume: a second
        // refusal with nothing received between would go on for ever.
        if (std::exchange(m_refusedAfter, m_received) == m_received) {
            qCWarning(lcSignaling) << "a frame from the service was refused twice; ending the session";
            forgetSession();
            m_callbacks.invoke(&SignalingCallbackSet::onLogout, Code::connectionLost);
            return;
        }
    }
    connectionLost();
}

void SignalingSession::connectionLost()
{
    qCInfo(lcSignaling) << "connection lost; reconnecting";
    dropTransport();
    m_ackTimer.stop();
    // The grace period runs from each loss.
    m_graceTimer.start();
    m_state = State::Reconnecting;
    m_callbacks.invoke(&SignalingCallbackSet::onReconnecting);
    // onReconnecting may log out, so attempts start only if still reconnecting.
    if (m_state == State::Reconnecting)
        startAttempts();
}

void SignalingSession::endSession()
{
    m_attemptTimer.stop();
    m_retryTimer.stop();
    m_ackTimer.stop();
    m_graceTimer.stop();
    dropTransport();
    m_state = State::LoggedOut;
    m_loginResumes = false;
    m_refusedAfter = -1;
    // Channels, requests and held frames are forgotten without callbacks; callers refuse what
    // waits beforehand where needed.
    m_channels.clear();
    m_rejoining.clear();
    m_requests.clear();
    m_sessionToken.clear();
    m_unacked.clear();
    m_nextNumber = 1;
    m_received = 0;
}

void SignalingSession::dropTransport()
{
    if (!m_transport)
        return;
    // Disconnecting stops its signals, closed included, from reaching this session.
    m_transport->disconnect(this);
    // Possibly inside one of its own signals: deleted once that has returned.
    m_transport.release()->deleteLater();
}

void SignalingSession::received(const QByteArray &frame)
{
    const QJsonDocument document = QJsonDocument::fromJson(frame);
    if (!document.isObject())
        return reportBadFrame(QStringLiteral("not a JSON object"));
    const QJsonObject object = document.object();
    const QString op = object.value(Key::op).toString();
    // Only numbered frames take part in ordering and acks.
    if (object.contains(Key::n)) {
        const qint64 number = object.value(Key::n).toInteger();
        if (!object.value(Key::n).isDouble())
            return reportBadFrame(QStringLiteral("mistyped n"));
        // Started only when not already running, so a stream of frames is acked within kAckDelayMs
        // of its first frame rather than postponed by each one.
        if (!m_ackTimer.isActive())
            m_ackTimer.start();
        if (number <= m_received)
            return; // sent again after a resume, handled already
        // A gap while logged in counts as a loss: with 7 received, frame 9 reconnects, and
        // resuming with ack 7 brings 8 and 9 again. During a login the number is taken as it is.
        if (number != m_received + 1 && m_state == State::LoggedIn)
            return connectionLost(); // frames went missing: resuming gets them again
        m_received = number;
    }
    // While not logged in, the login answer's ack is used instead.
    if (object.value(Key::ack).isDouble() && m_state == State::LoggedIn)
        acknowledged(object.value(Key::ack).toInteger());
    // A seq marks an answer to a request; anything else is a push from the service.
    if (object.contains(Key::seq))
        handleAnswer(op, object);
    else
        handlePush(op, object);
}

void SignalingSession::handleAnswer(const QString &op, const QJsonObject &frame)
{
    const QJsonValue seq = frame.value(Key::seq);
    const QJsonValue code = frame.value(Key::code);
    const bool isFailure = op == Op::loginFail || op == Op::joinFail || op == Op::leaveFail || op == Op::sendFail
                           || op == Op::error;
    const bool isSuccess = op == Op::loginOk || op == Op::joinOk || op == Op::leaveOk || op == Op::sendOk
                           || op == Op::logoutOk;
    if (!seq.isDouble() || (!isFailure && !isSuccess) || (isFailure && !code.isDouble()))
        return reportBadFrame(QStringLiteral("mistyped answer"));
    if (op == Op::loginOk || op == Op::loginFail) {
        // Ignores an answer to another attempt, or one that arrives after the login is done.
        if (seq.toInteger() != m_loginSeq || m_state == State::LoggedIn)
            return; // an answer to an earlier attempt
        if (op == Op::loginOk)
            return loggedIn(frame);
        // A refusal is final: the same login would be refused again.
        qCInfo(lcSignaling) << "login refused, code" << code.toInt();
        return giveUp(code.toInt());
    }
    const auto it = m_requests.constFind(seq.toInteger());
    if (it == m_requests.cend())
        return; // a request of an earlier connection
    // Copied before erasing, since erasing invalidates the iterator.
    const Request request = *it;
    m_requests.erase(it);

    if (op == Op::joinOk) {
        // Keeps each channel once for rejoining.
        if (!m_channels.contains(request.channel))
            m_channels.append(request.channel);
        m_callbacks.invoke(&SignalingCallbackSet::onChannelJoined, request.channel);
        return;
    }
    if (op == Op::joinFail) {
        m_channels.removeAll(request.channel);
        m_callbacks.invoke(&SignalingCallbackSet::onChannelJoinFailed, request.channel, code.toInt());
        // A refused rejoin still counts towards reconnecting: when the last one is refused,
        // onReconnected follows.
        if (m_rejoining.removeAll(request.channel) && m_rejoining.isEmpty())
            m_callbacks.invoke(&SignalingCallbackSet::onReconnected);
        return;
    }
    if (op == Op::sendOk)
        return m_callbacks.invoke(&SignalingCallbackSet::onMessageSendSuccess, request.msgID);
    // leaveOk and logoutOk only retire their request.
    if (op == Op::sendFail || op == Op::leaveFail || op == Op::error)
        return refuse(request, code.toInt());
}

void SignalingSession::handlePush(const QString &op, const QJsonObject &frame)
{
    // Tells whether the member is a string; the value is set in either case, empty when it is not.
    const auto text = [&frame](QLatin1StringView key, QString *value) {
        const QJsonValue member = frame.value(key);
        *value = member.toString();
        return member.isString();
    };
    QString channel;
    QString account;
    QString msg;
    if (op == Op::joined) {
        const QJsonValue members = frame.value(Key::members);
        QStringList accounts;
        // toArray gives an empty array for a non-array, so the array check after the loop still
        // catches that case.
        for (const QJsonValue &member : members.toArray()) {
            if (!member.isString())
                return reportBadFrame(QStringLiteral("mistyped joined"));
            accounts.append(member.toString());
        }
        if (!text(Key::channel, &channel) || !members.isArray())
            return reportBadFrame(QStringLiteral("mistyped joined"));
        m_callbacks.invoke(&SignalingCallbackSet::onChannelUserList, accounts);
        // Each channel's member list removes it from those being rejoined; the last one reports
        // reconnected.
        if (m_rejoining.removeAll(channel) && m_rejoining.isEmpty()) {
            qCInfo(lcSignaling) << "reconnected";
            m_callbacks.invoke(&SignalingCallbackSet::onReconnected);
        }
        return;
    }
    if (op == Op::userJoined || op == Op::userLeft) {
        if (!text(Key::channel, &channel) || !text(Key::account, &account))
            return reportBadFrame(QStringLiteral("mistyped presence"));
        if (op == Op::userJoined)
            m_callbacks.invoke(&SignalingCallbackSet::onChannelUserJoined, account);
        else
            m_callbacks.invoke(&SignalingCallbackSet::onChannelUserLeaved, account);
        return;
    }
    if (op == Op::chan) {
        if (!text(Key::channel, &channel) || !text(Key::from, &account) || !text(Key::msg, &msg))
            return reportBadFrame(QStringLiteral("mistyped chan"));
        return m_callbacks.invoke(&SignalingCallbackSet::onMessageChannelReceive, channel, account, msg);
    }
    if (op == Op::inst) {
        if (!text(Key::from, &account) || !text(Key::msg, &msg))
            return reportBadFrame(QStringLiteral("mistyped inst"));
        return m_callbacks.invoke(&SignalingCallbackSet::onMessageInstantReceive, account, msg);
    }
    if (op == Op::kicked) {
        qCInfo(lcSignaling) << "signed in on another connection";
        // The session ends at once, without an attempt to resume it.
        endSession();
        return m_callbacks.invoke(&SignalingCallbackSet::onLogout, Code::signedInElsewhere);
    }
    if (op == Op::error) {
        const QJsonValue code = frame.value(Key::code);
        if (!code.isDouble())
            return reportBadFrame(QStringLiteral("mistyped error"));
        return m_callbacks.invoke(&SignalingCallbackSet::onError, code.toInt(), frame.value(Key::reason).toString());
    }
    // An empty op and an unknown op are reported with different reasons.
    reportBadFrame(op.isEmpty() ? QStringLiteral("no op") : QStringLiteral("unknown op"));
}

void SignalingSession::reportBadFrame(const QString &reason)
{
    qCInfo(lcSignaling) << "dropped a frame from the service:" << reason;
    // The frame is otherwise ignored; the program hears of it as onError with badFrame.
    m_callbacks.invoke(&SignalingCallbackSet::onError, Code::badFrame, reason);
}
