#include "classroom/ClassRoomSignaling.h"

#include "classroom/ChannelCommandHandler.h"
#include "classroom/ChannelCommandReceiver.h"
#include "classroom/ChannelCommandSender.h"
#include "classroom/ChannelCommands.h"
#include "classroom/LessonLifecycle.h"
#include "courses/KoUserAgroaInfo.h"
#include "kits/signaling/AgoraAPI.h"
#include "kits/signaling/rules/SignalingProtocol.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>

#include <atomic>

Q_LOGGING_CATEGORY(lcClassRoom, "vantiko.classroom")

// What the client's callbacks share with the lesson. It lives as long as any
// callback that holds it, so a callback still running after the leave (or
// after the lesson is gone) reaches nothing freed. The receiver works on the
// signaling thread; everything else moves to the main thread, where the
// owner is checked for before anything of the classroom is touched.
class ClassRoomSignaling::Link : public ChannelCommandHandler
{
public:
    Link(ClassRoomSignaling *owner, const KoClassAgoraUidList &participants, ChannelCommandHandler &handler)
        : m_owner(owner)
        , m_handler(handler)
        , m_receiver(participants, *this)
    {
    }

    ChannelCommandReceiver &receiver() { return m_receiver; }
    bool isOpen() const { return m_open; }
    void close() { m_open = false; }

    // Runs the work on the main thread if the owner is still there and the
    // lesson takes the report then. Work queued from one thread keeps its order.
    void toMain(std::function<void(ClassRoomSignaling &)> work)
    {
        if (!m_open)
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [owner = m_owner, work = std::move(work)] {
                if (owner && owner->m_life.accepts(LessonLifecycle::Arrival::SignalingReport))
                    work(*owner);
            },
            Qt::QueuedConnection);
    }

    // The receiver's commands, handed to the classroom's handler.
    void chatViewReceiveMsg(qint64 role, const QString &msg) override
    {
        toHandler([role, msg](ChannelCommandHandler &handler) { handler.chatViewReceiveMsg(role, msg); });
    }
    void delayTime(const QString &methodParam) override
    {
        toHandler([methodParam](ChannelCommandHandler &handler) { handler.delayTime(methodParam); });
    }
    void markAnchor(quint64 uid, qint64 role) override
    {
        toHandler([uid, role](ChannelCommandHandler &handler) { handler.markAnchor(uid, role); });
    }
    void resetClassStartDate() override
    {
        toHandler([](ChannelCommandHandler &handler) { handler.resetClassStartDate(); });
    }
    void correctTimeWith(qint64 durationMs) override
    {
        toHandler([durationMs](ChannelCommandHandler &handler) { handler.correctTimeWith(durationMs); });
    }
    void penGranted(bool granted) override
    {
        toHandler([granted](ChannelCommandHandler &handler) { handler.penGranted(granted); });
    }
    void handleCourseAreaRelatedMessage(const QJsonObject &command) override
    {
        toHandler([command](ChannelCommandHandler &handler) { handler.handleCourseAreaRelatedMessage(command); });
    }

private:
    // The handler outlives the owner, which is checked for on the main thread.
    void toHandler(std::function<void(ChannelCommandHandler &)> work)
    {
        toMain([&handler = m_handler, work = std::move(work)](ClassRoomSignaling &) { work(handler); });
    }

    const QPointer<ClassRoomSignaling> m_owner; // read on the main thread only
    ChannelCommandHandler &m_handler;           // main thread, while the owner is there
    std::atomic_bool m_open = true;
    ChannelCommandReceiver m_receiver; // signaling thread
};

ClassRoomSignaling::ClassRoomSignaling(LessonLifecycle &life, Listener &listener, QObject *parent)
    : QObject(parent)
    , m_life(life)
    , m_listener(listener)
    , m_sender(std::make_unique<ChannelCommandSender>())
{
}

ClassRoomSignaling::~ClassRoomSignaling()
{
    // Gone without the close: nothing is left behind that could call it.
    m_sender->close();
    if (m_link)
        m_link->close();
    if (m_inst)
        m_inst->clearCallbacks();
}

void ClassRoomSignaling::joinAgoraSignal(const Lesson &lesson, const KoClassAgoraUidList &participants,
                                         ChannelCommandHandler &handler)
{
    m_lesson = lesson;
    m_link = std::make_shared<Link>(this, participants, handler);
    m_inst = AgoraAPI::getInstanceWithoutMedia(lesson.appId);
    m_sender->open(m_inst, lesson.channel);
    // Every callback is in place before the login can answer.
    setSignalingCallbacks(m_inst);
    loginAgoraSignal();
}

const ChannelCommandReceiver *ClassRoomSignaling::receiver() const
{
    return m_link ? &m_link->receiver() : nullptr;
}

void ClassRoomSignaling::loginAgoraSignal(const QString &freshToken)
{
    if (!m_inst)
        return;
    if (!freshToken.isEmpty())
        m_lesson.token = freshToken;
    m_inst->login2(m_lesson.appId, m_lesson.account, m_lesson.token, m_lesson.uid, QString(), 30, 3);
}

void ClassRoomSignaling::setSignalingCallbacks(AgoraAPI *inst)
{
    // The callbacks run on the signaling thread, each holding the link; the
    // process's client outlives the lesson.
    const std::shared_ptr<Link> link = m_link;
    const QString channel = m_lesson.channel;
    inst->setOnLoginSuccess([inst, link, channel] {
        if (link->isOpen())
            inst->channelJoin(channel);
    });
    // Whatever the code, the student is without signaling until a login works;
    // a key the service refused is not tried again.
    inst->setOnLoginFailed([link](int ecode) {
        qCWarning(lcClassRoom) << "the signaling login failed, code" << ecode;
        link->toMain([ecode](ClassRoomSignaling &self) {
            self.m_listener.signalingUnreachable(ecode == SignalingProtocol::Code::refused);
        });
    });
    inst->setOnError([](int, const QString &) {});
    inst->setOnChannelJoined([link](const QString &) {
        link->toMain([](ClassRoomSignaling &self) {
            if (self.m_life.accepts(LessonLifecycle::Arrival::ChannelJoined))
                self.m_listener.commandChannelJoined();
        });
    });
    inst->setOnChannelJoinFailed([](const QString &, int) {});
    inst->setOnChannelUserJoined([link](const QString &account) {
        link->toMain([account](ClassRoomSignaling &self) {
            KoUserAgroaInfo::shareRole().someOneEnteredWithAccount(account);
            self.m_listener.rosterChanged();
        });
    });
    inst->setOnChannelUserList([link](const QStringList &accounts) {
        link->toMain([accounts](ClassRoomSignaling &self) {
            KoUserAgroaInfo::shareRole().markBroadCastWithCurrentRoomAgroaList(accounts);
            self.m_listener.rosterChanged();
        });
    });
    inst->setOnMessageChannelReceive([link](const QString &, const QString &account, const QString &msg) {
        if (link->isOpen())
            link->receiver().filtReceivedChannelMSG(msg, account);
    });
    inst->setOnMessageInstantReceive([link](const QString &account, const QString &msg) {
        link->toMain([account, msg](ClassRoomSignaling &self) { self.m_listener.instantMessageReceived(msg, account); });
    });
    const auto settleStopRecord = [link](const SignalingMessageId &msgID) {
        if (msgID == ChannelCommands::kStopRecordMessageId)
            link->toMain([](ClassRoomSignaling &self) { self.m_listener.stopRecordSettled(); });
    };
    inst->setOnMessageSendSuccess(settleStopRecord);
    // The kit gives a send up when it refuses it, or once the session can no
    // longer be resumed: either way it is lost.
    inst->setOnMessageSendError([settleStopRecord](const SignalingMessageId &msgID, int ecode) {
        qCWarning(lcClassRoom) << "a message to the lesson was not sent:" << msgID.value_or(QString()) << "code" << ecode;
        settleStopRecord(msgID);
    });
    inst->setOnLogout([link](int ecode) {
        link->toMain([ecode](ClassRoomSignaling &self) {
            self.m_listener.signalingLoggedOut();
            if (ecode == SignalingProtocol::Code::connectionLost)
                self.m_listener.signalingUnreachable(false);
            else if (ecode == SignalingProtocol::Code::refused) // on resuming
                self.m_listener.signalingUnreachable(true);
        });
    });
    inst->setOnChannelUserLeaved([link](const QString &account) {
        link->toMain([account](ClassRoomSignaling &self) {
            KoUserAgroaInfo::shareRole().someOneGoOutWithAccount(account);
            self.m_listener.rosterChanged();
        });
    });
    inst->setOnReconnecting([] {});
    inst->setOnReconnected([] {});
}

void ClassRoomSignaling::sendChannel(const QString &command, const SignalingMessageId &msgID,
                                     std::function<void(GivenUp)> givenUp)
{
    if (!m_life.accepts(LessonLifecycle::Arrival::Send))
        return;
    SignalingSendFailure failed;
    // A command that went out before the session was lost may have arrived,
    // or may not: that is told apart from one that never went out.
    if (givenUp && m_link)
        failed = [link = m_link, givenUp = std::move(givenUp)](int ecode) {
            const GivenUp how = ecode == SignalingProtocol::Code::unconfirmed ? GivenUp::Unconfirmed : GivenUp::NeverSent;
            link->toMain([givenUp, how](ClassRoomSignaling &) { givenUp(how); });
        };
    m_sender->sendChannel(command, msgID, std::move(failed));
}

void ClassRoomSignaling::sendInstant(const QString &account, const QString &msg, const SignalingMessageId &msgID)
{
    if (m_life.accepts(LessonLifecycle::Arrival::Send))
        m_sender->sendInstant(account, msg, msgID);
}

void ClassRoomSignaling::flush()
{
    m_sender->flush();
}

void ClassRoomSignaling::leave()
{
    m_sender->flush();
    m_sender->close();
    if (m_link)
        m_link->close();
    if (!m_inst)
        return;
    // The process-wide client outlives the lesson: it must not call us any
    // more. A callback still running holds the link, which is closed.
    m_inst->clearCallbacks();
    m_inst->channelLeave(m_lesson.channel);
    m_inst->logout();
    m_inst = nullptr;
}
