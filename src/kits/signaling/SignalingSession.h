#pragma once

#include "kits/signaling/SignalingCallbacks.h"
#include "kits/signaling/SignalingTransport.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QTimer>

#include <deque>
#include <memory>

// The signaling client's work on its own thread: logging in with retries,
// channels, sends and what the service pushes, reconnecting after a drop.
// Every frame after the login is numbered and kept until the service
// acknowledges it; after a drop the session is resumed and both sides send
// again what the other has not acknowledged. Every call and every callback
// happens on that thread.
class SignalingSession : public QObject
{
    Q_OBJECT

public:
    struct Login
    {
        QString appId;
        QString account;
        QString token;
        quint32 uid = 0;
        QString deviceID;
        int retryTimeInS = 30;
        int retryCount = 3;
    };

    // secondMs: the length of a second of the retry budget (shortened in tests).
    SignalingSession(SignalingTransportFactory factory, SignalingCallbacks &callbacks, int secondMs);
    ~SignalingSession() override;

    void login(const Login &login);
    void join(const QString &channel);
    void leave(const QString &channel);
    void sendToChannel(const QString &channel, const QString &msg, const SignalingMessageId &msgID);
    void sendInstant(const QString &account, const QString &msg, const SignalingMessageId &msgID);
    void logout();

    // Requests waiting for the service's acknowledgement; beyond that 308.
    static constexpr int kMaxHeldFrames = 1024;

private:
    enum class State { LoggedOut, LoggingIn, LoggedIn, Reconnecting };
    enum class Kind { Join, Leave, Send, Logout };
    // A request waiting for the service's answer.
    struct Request
    {
        Kind kind = Kind::Send;
        QString channel;
        SignalingMessageId msgID;
    };
    struct Outgoing
    {
        qint64 number = 0;
        QJsonObject frame;
    };

    // A channel or instant message to the target (a channel, or an account).
    void sendMessage(QLatin1StringView op, QLatin1StringView targetKey, const QString &target, const QString &msg,
                     const SignalingMessageId &msgID);
    // Numbers the request and keeps it until acknowledged; sends it now when
    // logged in, later when reconnecting, else refuses it.
    void submit(QJsonObject frame, const Request &request);
    void enqueue(QJsonObject frame, const Request &request);
    void queue(QJsonObject frame);
    void write(QJsonObject frame);
    void acknowledged(qint64 ack);
    void sendAck();
    // Reports a request that did not reach the service.
    void refuse(const Request &request, int code);
    // Refuses every request still waiting, in the order they were made.
    void refuseWaiting(int code);

    void startAttempts();
    void startAttempt();
    void attemptFailed();
    void loggedIn(const QJsonObject &answer);
    // The service knew the session no more: channels are joined again and
    // what it had not acknowledged is sent again.
    void startNewSession();
    // The attempts ended without a login: held requests fail, and the program
    // hears of it (a login failure, or a logout after a lost connection).
    void giveUp(int loginCode);
    void connectionLost();
    void endSession();
    void dropTransport();

    void received(const QByteArray &frame);
    void handleAnswer(const QString &op, const QJsonObject &frame);
    void handlePush(const QString &op, const QJsonObject &frame);
    void reportBadFrame(const QString &reason);

    SignalingTransportFactory m_factory;
    SignalingCallbacks &m_callbacks;
    int m_secondMs;

    State m_state = State::LoggedOut;
    Login m_login;
    std::unique_ptr<SignalingTransport> m_transport;
    int m_attempt = 0;
    QElapsedTimer m_budget;
    // Children, so that they move to the client's thread with the session.
    QTimer m_attemptTimer{this}; // the current attempt's share of the budget
    QTimer m_retryTimer{this};   // the next attempt
    QTimer m_ackTimer{this};     // acknowledges what came in, unless a frame of ours does first

    QStringList m_channels; // joined, in order; joined again when a new session starts
    QStringList m_rejoining; // channels whose member list has not come back yet
    QHash<qint64, Request> m_requests; // by seq, until answered
    qint64 m_nextSeq = 1;
    qint64 m_loginSeq = 0;

    QString m_sessionToken; // the service's name for the session, to resume it
    std::deque<Outgoing> m_unacked; // in send order
    qint64 m_nextNumber = 1;
    qint64 m_received = 0; // the highest frame number of the service's handled
};
