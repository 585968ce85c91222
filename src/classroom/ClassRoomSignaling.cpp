#include "classroom/ClassRoomSignaling.h"

#include "classroom/ChannelCommandReceiver.h"
#include "classroom/ChannelCommandSender.h"
#include "classroom/ChannelCommands.h"
#include "classroom/LessonLifecycle.h"
#include "courses/KoUserAgroaInfo.h"
#include "foundation/Threads.h"
#include "kits/signaling/AgoraAPI.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcClassRoom, "vantiko.classroom")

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
    if (m_inst)
        m_inst->clearCallbacks();
}

bool ClassRoomSignaling::acceptsReport() const
{
    return m_life.accepts(LessonLifecycle::Arrival::SignalingReport);
}

void ClassRoomSignaling::joinAgoraSignal(const Lesson &lesson, std::unique_ptr<ChannelCommandReceiver> receiver)
{
    m_lesson = lesson;
    m_receiver = std::move(receiver);
    m_inst = AgoraAPI::getInstanceWithoutMedia(lesson.appId);
    m_sender->open(m_inst, lesson.channel);
    // Every callback is in place before the login can answer.
    setSignalingCallbacks(m_inst);
    loginAgoraSignal();
}

void ClassRoomSignaling::loginAgoraSignal()
{
    if (!m_inst)
        return;
    m_inst->login2(m_lesson.appId, m_lesson.account, m_lesson.token, m_lesson.uid, QString(), 30, 3);
}

void ClassRoomSignaling::setSignalingCallbacks(AgoraAPI *inst)
{
    // The callbacks run on the signaling thread. They are cleared before the
    // lesson is left or this goes, and clearing waits for a running one, so
    // `this` is whole while they run; work for the main thread hops there and
    // checks the lesson's state when it runs.
    const QString channel = m_lesson.channel;
    inst->setOnLoginSuccess([inst, channel] { inst->channelJoin(channel); });
    inst->setOnLoginFailed([this](int ecode) {
        if (ecode == kReconnectLoginFailure)
            m_listener.signalingUnreachable();
    });
    inst->setOnError([](int, const QString &) {});
    inst->setOnChannelJoined([this](const QString &) {
        Threads::runOnMain(this, [this] {
            // A report queued before the close finds the lesson left.
            if (m_life.accepts(LessonLifecycle::Arrival::ChannelJoined))
                m_listener.commandChannelJoined();
        });
    });
    inst->setOnChannelJoinFailed([](const QString &, int) {});
    inst->setOnChannelUserJoined([this](const QString &account) {
        KoUserAgroaInfo::shareRole().someOneEnteredWithAccount(account);
        m_listener.rosterChanged();
    });
    inst->setOnChannelUserList([this](const QStringList &accounts) {
        KoUserAgroaInfo::shareRole().markBroadCastWithCurrentRoomAgroaList(accounts);
        m_listener.rosterChanged();
    });
    inst->setOnMessageChannelReceive([this](const QString &, const QString &account, const QString &msg) {
        m_receiver->filtReceivedChannelMSG(msg, account);
    });
    inst->setOnMessageInstantReceive(
        [this](const QString &account, const QString &msg) { m_listener.instantMessageReceived(msg, account); });
    const auto settleStopRecord = [this](const SignalingMessageId &msgID) {
        if (msgID == ChannelCommands::kStopRecordMessageId)
            Threads::runOnMain(this, [this] {
                if (acceptsReport())
                    m_listener.stopRecordSettled();
            });
    };
    inst->setOnMessageSendSuccess(settleStopRecord);
    // The kit gives a send up only once its whole reconnect budget is spent
    // (the logout follows) or when it refuses it locally: either way it is lost.
    inst->setOnMessageSendError([settleStopRecord](const SignalingMessageId &msgID, int ecode) {
        qCWarning(lcClassRoom) << "a message to the lesson was not sent:" << msgID.value_or(QString()) << "code" << ecode;
        settleStopRecord(msgID);
    });
    inst->setOnLogout([this](int ecode) {
        Threads::runOnMain(this, [this] {
            if (acceptsReport())
                m_listener.signalingLoggedOut();
        });
        if (ecode == kConnectionLost)
            m_listener.signalingUnreachable();
    });
    inst->setOnChannelUserLeaved([this](const QString &account) {
        Threads::runOnMain(this, [this, account] {
            if (!acceptsReport())
                return;
            KoUserAgroaInfo::shareRole().someOneGoOutWithAccount(account);
            m_listener.rosterChanged();
        });
    });
    inst->setOnReconnecting([] {});
    inst->setOnReconnected([] {});
}

void ClassRoomSignaling::sendChannel(const QString &command, const SignalingMessageId &msgID)
{
    if (m_life.accepts(LessonLifecycle::Arrival::Send))
        m_sender->sendChannel(command, msgID);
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
    if (!m_inst)
        return;
    // The process-wide client outlives the lesson: it must not call us any more.
    m_inst->clearCallbacks();
    m_inst->channelLeave(m_lesson.channel);
    m_inst->logout();
    m_inst = nullptr;
}
