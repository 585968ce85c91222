#include "SignalingHub.h"

#include "SignalingProtocol.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace SignalingProtocol;

namespace {

bool isValidName(const QString &name)
{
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

// The message identifier may be missing, else it must be a text.
bool hasValidMessageId(const QJsonObject &frame)
{
    return !frame.contains(Key::id) || frame.value(Key::id).isString();
}

} // namespace

SignalingHub::ConnectionId SignalingHub::connect(Peer *peer)
{
    const ConnectionId id = m_nextId++;
    m_connections.insert(id, Connection{peer, {}, {}});
    return id;
}

void SignalingHub::receiveText(ConnectionId id, const QByteArray &frame)
{
    if (!m_connections.contains(id))
        return;
    if (frame.size() > kMaxFrameBytes) {
        drop(id);
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(frame, &parseError);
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
    if (!m_connections.contains(id))
        return;
    leaveAll(id);
    const QString account = m_connections.value(id).account;
    if (!account.isEmpty() && m_accounts.value(account) == id)
        m_accounts.remove(account);
    m_connections.remove(id);
}

SignalingHub::ConnectionId SignalingHub::connectionOf(const QString &account) const
{
    return m_accounts.value(account, 0);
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
    QStringList accounts = m_accounts.keys();
    accounts.sort();
    QJsonArray accountList;
    for (const QString &account : accounts) {
        const Connection connection = m_connections.value(m_accounts.value(account));
        accountList.append(QJsonObject{{QString(Key::account), account},
                                       {QStringLiteral("channels"), QJsonArray::fromStringList(connection.channels)}});
    }
    QJsonObject channels;
    for (auto it = m_channels.cbegin(); it != m_channels.cend(); ++it)
        channels.insert(it.key(), QJsonArray::fromStringList(it.value()));
    return {{QStringLiteral("accounts"), accountList}, {QStringLiteral("channels"), channels}};
}

void SignalingHub::handle(ConnectionId id, const QJsonObject &frame)
{
    const QString op = frame.value(Key::op).toString();
    if (frame.contains(Key::seq) && !frame.value(Key::seq).isDouble()) {
        reportBadFrame(id, QStringLiteral("mistyped seq"));
        return;
    }
    if (op == Op::login)
        return login(id, frame);
    if (op == Op::logout || op == Op::join || op == Op::leave || op == Op::chan || op == Op::inst) {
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
    reportBadFrame(id, op.isEmpty() ? QStringLiteral("no op") : QStringLiteral("unknown op"));
}

void SignalingHub::login(ConnectionId id, const QJsonObject &frame)
{
    LoginRequest request;
    const QJsonValue uid = frame.value(Key::uid);
    if (!readText(frame, Key::appId, &request.appId) || !readText(frame, Key::account, &request.account)
        || !readText(frame, Key::token, &request.token) || !uid.isDouble()) {
        reportBadFrame(id, QStringLiteral("mistyped login"));
        return;
    }
    const double uidValue = uid.toDouble();
    const bool uidFits = uidValue >= 0 && uidValue <= 4294967295.0 && uidValue == double(quint64(uidValue));
    request.uid = uidFits ? quint32(uidValue) : 0;
    if (!m_connections.value(id).account.isEmpty()) {
        fail(id, frame, Op::loginFail, Code::notAllowed);
        return;
    }
    if (!isValidName(request.account) || !uidFits || request.account != QString::number(request.uid)
        || !m_policy.acceptLogin(request)) {
        fail(id, frame, Op::loginFail, Code::refused);
        return;
    }
    if (const ConnectionId older = m_accounts.value(request.account, 0)) {
        send(older, {{QString(Key::op), QString(Op::kicked)}, {QString(Key::code), Code::signedInElsewhere}});
        drop(older);
    }
    m_connections[id].account = request.account;
    m_accounts.insert(request.account, id);
    answer(id, frame, Op::loginOk);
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
    const bool isNew = !members.contains(account);
    if (isNew) {
        members.append(account);
        m_connections[id].channels.append(channel);
    }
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
    for (const QString &member : QStringList(members))
        if (member != account)
            send(m_accounts.value(member), arrival);
}

void SignalingHub::leave(ConnectionId id, const QJsonObject &frame)
{
    QString channel;
    if (!readText(frame, Key::channel, &channel))
        return reportBadFrame(id, QStringLiteral("mistyped leave"));
    if (!m_connections.value(id).channels.contains(channel))
        return fail(id, frame, Op::leaveFail, Code::notInChannel);
    leaveChannel(id, channel);
    answer(id, frame, Op::leaveOk, {{QString(Key::channel), channel}});
}

void SignalingHub::sendToChannel(ConnectionId id, const QJsonObject &frame)
{
    QString channel;
    QString text;
    if (!readText(frame, Key::channel, &channel) || !readText(frame, Key::msg, &text) || !hasValidMessageId(frame))
        return reportBadFrame(id, QStringLiteral("mistyped chan"));
    if (text.toUtf8().size() > kMaxMessageBytes)
        return fail(id, frame, Op::sendFail, Code::messageTooLong);
    if (!m_connections.value(id).channels.contains(channel))
        return fail(id, frame, Op::sendFail, Code::notInChannel);
    const QJsonObject message{{QString(Key::op), QString(Op::chan)},
                              {QString(Key::channel), channel},
                              {QString(Key::from), m_connections.value(id).account},
                              {QString(Key::msg), text}};
    // The sender hears its own message too, after the answer to its send.
    answer(id, frame, Op::sendOk);
    for (const QString &member : m_channels.value(channel))
        send(m_accounts.value(member), message);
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
    const ConnectionId receiver = m_accounts.value(to, 0);
    if (!receiver)
        return fail(id, frame, Op::sendFail, Code::notPresent);
    answer(id, frame, Op::sendOk);
    send(receiver, {{QString(Key::op), QString(Op::inst)},
                    {QString(Key::from), m_connections.value(id).account},
                    {QString(Key::msg), text}});
}

void SignalingHub::logout(ConnectionId id, const QJsonObject &frame)
{
    leaveAll(id);
    m_accounts.remove(m_connections.value(id).account);
    m_connections[id].account.clear();
    answer(id, frame, Op::logoutOk);
}

void SignalingHub::leaveChannel(ConnectionId id, const QString &channel)
{
    const QString account = m_connections.value(id).account;
    m_connections[id].channels.removeAll(channel);
    QStringList &members = m_channels[channel];
    members.removeAll(account);
    const QStringList remaining = members;
    if (remaining.isEmpty())
        m_channels.remove(channel);
    const QJsonObject departure{{QString(Key::op), QString(Op::userLeft)},
                                {QString(Key::channel), channel},
                                {QString(Key::account), account}};
    for (const QString &member : remaining)
        send(m_accounts.value(member), departure);
}

void SignalingHub::leaveAll(ConnectionId id)
{
    for (const QString &channel : QStringList(m_connections.value(id).channels))
        leaveChannel(id, channel);
}

void SignalingHub::send(ConnectionId id, const QJsonObject &frame)
{
    const auto it = m_connections.constFind(id);
    if (it != m_connections.cend())
        it->peer->deliver(QJsonDocument(frame).toJson(QJsonDocument::Compact));
}

void SignalingHub::answer(ConnectionId id, const QJsonObject &request, QLatin1StringView op, const QJsonObject &extra)
{
    QJsonObject frame = extra;
    frame.insert(Key::op, QString(op));
    if (request.contains(Key::seq))
        frame.insert(Key::seq, request.value(Key::seq));
    if (request.contains(Key::id))
        frame.insert(Key::id, request.value(Key::id));
    send(id, frame);
}

void SignalingHub::fail(ConnectionId id, const QJsonObject &request, QLatin1StringView op, int code)
{
    QJsonObject extra{{QString(Key::code), code}};
    if (request.contains(Key::channel))
        extra.insert(Key::channel, request.value(Key::channel));
    answer(id, request, op, extra);
}

void SignalingHub::reportBadFrame(ConnectionId id, const QString &reason)
{
    send(id, {{QString(Key::op), QString(Op::error)}, {QString(Key::code), Code::badFrame}, {QString(Key::reason), reason}});
}

void SignalingHub::drop(ConnectionId id)
{
    Peer *peer = m_connections.value(id).peer;
    disconnect(id);
    if (peer)
        peer->close();
}
