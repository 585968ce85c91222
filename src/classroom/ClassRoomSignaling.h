#pragma once

#include "kits/signaling/SignalingCallbacks.h"

#include <QObject>
#include <QString>

#include <memory>

class AgoraAPI;
class ChannelCommandReceiver;
class ChannelCommandSender;
class LessonLifecycle;

// The lesson's signaling half: logs the student in, joins the command
// channel, logs in again when asked, hands received commands to the receiver
// and the other reports to the listener, sends through one ordered path, and
// leaves and logs out at the close. The client is the process's; this holds
// it only during the lesson and clears its callbacks when it lets go.
//
// Operations on the main thread; sends from any thread. The client's
// callbacks run on its own thread; reports meant for the main thread hop
// there and are dropped once the lesson is left or this is gone.
class ClassRoomSignaling : public QObject
{
    Q_OBJECT

public:
    static constexpr int kReconnectLoginFailure = 201;
    static constexpr int kConnectionLost = 102;

    // What the classroom hears of the signaling side.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // Main thread, the lesson open: the command channel is joined (again
        // after a reconnect).
        virtual void commandChannelJoined() = 0;
        // Main thread, the lesson open: the student is logged out.
        virtual void signalingLoggedOut() = 0;
        // Any thread: the login failed for want of a connection (201) or the
        // connection was lost (102); the student is to be asked to retry.
        virtual void signalingUnreachable() = 0;
        // Any thread: somebody joined or left the channel (the room state
        // already knows).
        virtual void rosterChanged() = 0;
        // Signaling thread: an instant message.
        virtual void instantMessageReceived(const QString &msg, const QString &account) = 0;
        // Main thread, the lesson open: the stop-recording command was
        // answered by the service, or given up by the client.
        virtual void stopRecordSettled() = 0;
    };

    struct Lesson
    {
        QString appId;
        QString account;
        quint32 uid = 0;
        QString token;
        QString channel;
    };

    // The listener and lifecycle must outlive this.
    ClassRoomSignaling(LessonLifecycle &life, Listener &listener, QObject *parent = nullptr);
    ~ClassRoomSignaling() override;

    // Takes the process's client, sets every callback (received commands go
    // to the receiver, on the signaling thread), then logs in.
    void joinAgoraSignal(const Lesson &lesson, std::unique_ptr<ChannelCommandReceiver> receiver);
    // Logs in again with the same callbacks; nothing once the lesson is left.
    void loginAgoraSignal();
    const ChannelCommandReceiver *receiver() const { return m_receiver.get(); }

    // Sends in the order of the calls, from any thread.
    void sendChannel(const QString &command, const SignalingMessageId &msgID);
    void sendInstant(const QString &account, const QString &msg, const SignalingMessageId &msgID);
    // Waits until everything sent so far is in the client's hands.
    void flush();

    // What was sent goes out, then the channel is left and the student
    // logged out; nothing is sent or reported afterwards.
    void leave();

private:
    void setSignalingCallbacks(AgoraAPI *inst);
    bool acceptsReport() const;

    LessonLifecycle &m_life;
    Listener &m_listener;
    Lesson m_lesson;
    AgoraAPI *m_inst = nullptr; // main thread
    std::unique_ptr<ChannelCommandReceiver> m_receiver; // used on the signaling thread
    std::unique_ptr<ChannelCommandSender> m_sender;
};
