#pragma once

#include "kits/signaling/SignalingCallbacks.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class AgoraAPI;
class ChannelCommandHandler;
class ChannelCommandReceiver;
class ChannelCommandSender;
class LessonLifecycle;
class KoClassAgoraUidList;

// The lesson's signaling half: logs the student in, joins the command
// channel, logs in again when asked, hands received commands to the handler
// and the other reports to the listener, sends through one ordered path, and
// leaves and logs out at the close. The client is the process's; this holds
// it only during the lesson and clears its callbacks when it lets go.
//
// Operations on the main thread; sends from any thread. The client's
// callbacks run on its own thread and may still be running when the lesson is
// left: they hold what they use themselves, so the leave never waits for
// them, and everything they report reaches the listener and the handler on
// the main thread, while this exists and the lesson is open.
class ClassRoomSignaling : public QObject
{
    Q_OBJECT

public:
    // What the classroom hears of the signaling side, on the main thread
    // while the lesson is open.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // The command channel is joined (again after a new login).
        virtual void commandChannelJoined() = 0;
        // The student is logged out.
        virtual void signalingLoggedOut() = 0;
        // A login failed or the connection was lost and the retries ran out;
        // the student is to be asked to retry. keyRefused: the service
        // refused the key, so only a fresh key can log in.
        virtual void signalingUnreachable(bool keyRefused) = 0;
        // Somebody joined or left the channel (the room state already knows).
        virtual void rosterChanged() = 0;
        // An instant message.
        virtual void instantMessageReceived(const QString &msg, const QString &account) = 0;
        // The stop-recording command was answered by the service, or given
        // up by the client.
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

    // Takes the process's client, sets every callback, then logs in. The
    // channel's commands from the lesson's other participants reach the
    // handler (which must outlive this) on the main thread.
    void joinAgoraSignal(const Lesson &lesson, const KoClassAgoraUidList &participants, ChannelCommandHandler &handler);
    // Logs in again with the same callbacks, with a new key when given;
    // nothing once the lesson is left.
    void loginAgoraSignal(const QString &freshToken = {});
    const ChannelCommandReceiver *receiver() const;

    // What the client finally did with a command it gave up: it had handed
    // it to a connection that was lost before the service acknowledged it
    // (the service may have had it), or it never handed it over.
    enum class GivenUp { Unconfirmed, NeverSent };

    // Sends in the order of the calls, from any thread. givenUp, if set,
    // runs on the main thread (while the lesson is open) when the client
    // finally gives the command up.
    void sendChannel(const QString &command, const SignalingMessageId &msgID,
                     std::function<void(GivenUp)> givenUp = {});
    void sendInstant(const QString &account, const QString &msg, const SignalingMessageId &msgID);
    // Waits until everything sent so far is in the client's hands.
    void flush();

    // What was sent goes out, then the channel is left and the student
    // logged out; nothing is sent or reported afterwards.
    void leave();

private:
    class Link;

    void setSignalingCallbacks(AgoraAPI *inst);

    LessonLifecycle &m_life;
    Listener &m_listener;
    Lesson m_lesson;
    AgoraAPI *m_inst = nullptr; // main thread
    std::shared_ptr<Link> m_link; // shared with the client's callbacks
    std::unique_ptr<ChannelCommandSender> m_sender;
};
