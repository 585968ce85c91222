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
// again what the other has not acknowledged. When the retries run out the
// program hears of it, but the session stays resumable for as long as the
// service keeps it (its grace after the loss): requests made meanwhile wait
// too, and the next login resumes it. Every call and every callback happens
// on that thread.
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
    // The texts are admitted or refused together (the pieces of one command);
    // failed, if set, runs once if any of them is refused or given up.
    void sendToChannel(const QString &channel, const QStringList &msgs, const SignalingMessageId &msgID,
                       SignalingSendFailure failed = {});
    void sendInstant(const QString &account, const QString &msg, const SignalingMessageId &msgID);
    void logout();

    // Requests waiting for the service's acknowledgement; beyond that 308.
    static constexpr int kMaxHeldFrames = 1024;
    // What "seq", "n" and "ack" add to a frame at most.
    static constexpr int kFrameNumbersBytes = 64;

private:
    // Suspended: the retries after a lost connection ran out, but the service
    // may still hold the session; requests wait and a login resumes it.
    enum class State { LoggedOut, LoggingIn, LoggedIn, Reconnecting, Suspended };
    enum class Kind { Join, Leave, Send, Logout };
    // Reports the failure of a request once, however many frames it took.
    struct FailureReport
    {
        SignalingSendFailure failed;
        bool reported = false;
    };
    // A request waiting for the service's answer.
    struct Request
    {
        Kind kind = Kind::Send;
        QString channel;
        SignalingMessageId msgID;
        std::shared_ptr<FailureReport> failure;
    };
    struct Outgoing
    {
        qint64 number = 0;
        QJsonObject frame;
        bool written = false; // handed to a connection at least once: the service may have it
    };

    // Channel or instant messages to the target (a channel, or an account).
    void sendMessages(QLatin1StringView op, QLatin1StringView targetKey, const QString &target, const QStringList &msgs,
                      const SignalingMessageId &msgID, SignalingSendFailure failed);
    // Why a request of this many frames cannot be held now, or 0.
    int admission(int frames) const;
    // Numbers the request and keeps it until acknowledged; sends it now when
    // logged in, later when reconnecting, else refuses it.
    void submit(QJsonObject frame, const Request &request);
    void enqueue(QJsonObject frame, const Request &request);
    void queue(QJsonObject frame, bool written = false);
    // Sends the frame on the connection, if there is one.
    bool write(QJsonObject frame);
    void acknowledged(qint64 ack);
    void sendAck();
    // Reports a request that did not reach the service.
    void refuse(const Request &request, int code);
    // Refuses every request still waiting, in the order they were made. With
    // connectionLost, a request all of whose frames went out is reported
    // unconfirmed instead: the service may have had it.
    void refuseWaiting(int code);

    void startAttempts();
    void startAttempt();
    void attemptFailed();
    void loggedIn(const QJsonObject &answer);
    // The service knew the session no more: channels are joined again and
    // what it had not acknowledged is sent again.
    void startNewSession();
    // The attempts ended without a login (the budget ran out, or the service
    // refused it). A first login fails; a lost session is suspended, and a
    // refusal is reported with its code (the key is not tried again).
    void giveUp(int loginCode);
    // Keeps the session for a later login while the service may still hold it.
    void suspend();
    // The session cannot be resumed any more: what waits fails.
    void forgetSession();
    void connectionLost();
    void transportClosed();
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
    QTimer m_graceTimer{this};   // how long the service keeps the session after the loss
    bool m_loginResumes = false; // the program's login resumes a suspended session
    bool m_frameTooLarge = false; // the current connection ended on a frame above the bound
    qint64 m_refusedAfter = -1;   // m_received when a frame was last refused as too large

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
