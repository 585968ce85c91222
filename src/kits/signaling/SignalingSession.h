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
// Every call and every callback happens on that thread.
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

    static constexpr int kMaxHeldFrames = 256;

private:
    enum class State { LoggedOut, LoggingIn, LoggedIn, Reconnecting };
    enum class Kind { Login, Join, Leave, Send, Logout };
    // A request waiting for the service's answer.
    struct Request
    {
        Kind kind = Kind::Send;
        QString channel;
        SignalingMessageId msgID;
    };
    struct Held
    {
        QJsonObject frame;
        Request request;
    };

    // A channel or instant message to the target (a channel, or an account).
    void sendMessage(QLatin1StringView op, QLatin1StringView targetKey, const QString &target, const QString &msg,
                     const SignalingMessageId &msgID);
    // Sends now when logged in, holds while reconnecting, else refuses.
    void submit(QJsonObject frame, const Request &request);
    void transmit(QJsonObject frame, const Request &request);
    // Reports a request that did not reach the service.
    void refuse(const Request &request, int code);

    void startAttempts();
    void startAttempt();
    void attemptFailed();
    void loggedIn();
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

    QStringList m_channels; // joined, in order; joined again after a reconnect
    QStringList m_rejoining; // channels whose member list has not come back yet
    std::deque<Held> m_held;
    QHash<qint64, Request> m_requests; // by seq
    qint64 m_nextSeq = 1;
};
