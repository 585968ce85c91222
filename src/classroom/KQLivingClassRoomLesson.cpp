// The classroom's leave-lesson handshake, countdown, recording and end of the
// lesson.

#include "classroom/ChannelCommandReceiver.h"
#include "classroom/ClassRoomMedia.h"
#include "classroom/ClassRoomSignaling.h"
#include "classroom/KQLivingClassRoom.h"
#include "classroom/LeaveHandshake.h"
#include "classroom/LessonCountdownDriver.h"
#include "courses/KQCoursesModelManager.h"
#include "courses/KoUserAgroaInfo.h"
#include "foundation/JsonValue.h"
#include "foundation/KoGeneralMethod.h"
#include "foundation/Threads.h"
#include "network/DataProcessCenter.h"
#include "network/FailureKind.h"

namespace {

const QString kApplySpeakAgreed = QStringLiteral("19");
const QString kApplySpeakRefused = QStringLiteral("20");
const QString kApplySpeakMessageId = QStringLiteral("sssssssssss");
const QString kEndCourseApi = QStringLiteral("client/course/updateEndTime");

} // namespace

// Passes the cooldown straight to m_leaveHandshake; nothing else here reads it.
void KQLivingClassRoom::setLeaveCooldownMs(int ms)
{
    m_leaveHandshake->setCooldownMs(ms);
}

// Replaces the countdown driver's clock, a function returning the time as qint64.
void KQLivingClassRoom::setCountdownClock(std::function<qint64()> clock)
{
    m_countdown->setClock(std::move(clock));
}

// ---- Leave-lesson handshake

void KQLivingClassRoom::toolBarAreaViewApplyLeaveClass()
{
    QString account;
    // apply chooses one of three outcomes from the broadcast uid and fills account, which only the
    // Send case uses.
    switch (m_leaveHandshake->apply(KoUserAgroaInfo::shareRole().broadcastAgoraUid(), &account)) {
    case LeaveHandshake::Ask::ConfirmLocalLeave:
        popAlertWith(QStringLiteral("提示"), QStringLiteral("确定离开教室？"),
                     {QStringLiteral("确定"), QStringLiteral("取消")}, [self = QPointer(this)](int tag) {
                         if (self && tag == 1)
                             self->closeClassRoom();
                     });
        return;
    case LeaveHandshake::Ask::TooSoon:
        showHudInformationWithText(QStringLiteral("请勿频繁申请下课，稍后再试"));
        return;
    case LeaveHandshake::Ask::Send:
        // The request goes to that account as an instant message with an empty message id; the
        // reply comes back through handleInstanceMSG.
        m_signaling->sendInstant(account, LeaveHandshake::kAsk, QString());
        return;
    }
}

void KQLivingClassRoom::handleInstanceMSG(const QString &msg, const QString &account)
{
    // The own account's messages are never handled, and
    // only the lesson's other participants may ask to end it.
    if (account == QString::number(m_agroaUidList.stuAgoraUid()))
        return;
    if (msg == LeaveHandshake::kAsk) {
        if (m_signaling->receiver()->isOtherParticipant(account))
            receiveLeaveClassApplicationFromAccount(account);
        return;
    }
    // Any message other than the ask, the agreement or the refusal is ignored.
    if (msg != LeaveHandshake::kAgree && msg != LeaveHandshake::kRefuse)
        return;
    const bool agreed = msg == LeaveHandshake::kAgree;
    // acceptsReport and the handshake are consulted inside the main-thread task, so the answer is
    // judged when that task runs, not when the message arrives.
    Threads::runOnMain(this, [this, agreed, account] {
        // Only the answer to the request awaiting one counts, once.
        if (!acceptsReport() || !m_leaveHandshake->takeAnswerFrom(account))
            return;
        if (!agreed) {
            popAlertWith(QString(), QStringLiteral("对方拒绝了你的下课请求"), {QStringLiteral("知道了")}, {});
            return;
        }
        // Ending starts only when this alert is dismissed, by any button; activeEndCourse then
        // does nothing if the lesson is no longer open.
        popAlertWith(QString(), QStringLiteral("对方同意了你的下课请求"), {QStringLiteral("知道了")},
                     [self = QPointer(this)](int) {
                         if (self)
                             self->activeEndCourse();
                     });
    });
}

void KQLivingClassRoom::receiveLeaveClassApplicationFromAccount(const QString &account)
{
    Threads::runOnMain(this, [this, account] {
        // If the classroom no longer accepts reports, or showRequest refuses, no alert is shown
        // and no reply is sent.
        if (!acceptsReport() || !m_leaveHandshake->showRequest())
            return;
        popAlertWith(QStringLiteral("下课请求"), QStringLiteral("对方请求下课"),
                     {QStringLiteral("同意"), QStringLiteral("拒绝")}, [self = QPointer(this), account](int tag) {
                         if (!self)
                             return;
                         // The handshake is told the request has been answered before either reply
                         // goes out, whichever button was pressed.
                         self->m_leaveHandshake->requestAnswered();
                         // Tag 1 agrees and sends kAgreeMessageId; any other tag refuses with no
                         // message id.
                         if (tag == 1)
                             self->m_signaling->sendInstant(account, LeaveHandshake::kAgree,
                                                         LeaveHandshake::kAgreeMessageId);
                         else
                             self->m_signaling->sendInstant(account, LeaveHandshake::kRefuse, std::nullopt);
                     });
    });
}

void KQLivingClassRoom::receiveApplySpeakWithAccount(const QString &account)
{
    popAlertWith(QString(), QStringLiteral("有人请求主讲是否同意?"), {QStringLiteral("确认"), QStringLiteral("取消")},
                 [self = QPointer(this), account](int tag) {
                     if (!self)
                         return;
                     // Agreeing stops the student's own video before the command goes out;
                     // refusing leaves the video running.
                     if (tag == 1)
                         self->m_media->stopOwnVideo();
                     // Both answers go through channelCMDFilterWithMsg as a command enveloped with
                     // the asker's account, under the same message id.
                     self->channelCMDFilterWithMsg(
                         ChannelCommands::envelope(tag == 1 ? kApplySpeakAgreed : kApplySpeakRefused, account),
                         kApplySpeakMessageId);
                 });
}

// ---- Countdown

void KQLivingClassRoom::setTimer()
{
    // The countdown is built from the course's total time, its start and end stamps and the system
    // time stamp from the classroom info.
    const LessonCountdown countdown =
        LessonCountdown::setUp(m_courseModel.courseTotalTime(), m_courseModel.startTimeStamp(),
                               m_courseModel.endTimeStamp(), m_livingClassInfo.sysTimeStemp());
    // The label shows the starting remaining time at once, before the driver sends its first
    // timeShown.
    updateAvaiableTime(countdown.timeout());
    // Called once per classroom, from viewDidLoad.
    connect(m_countdown, &LessonCountdownDriver::timeShown, this, &KQLivingClassRoom::updateAvaiableTime);
    connect(m_countdown, &LessonCountdownDriver::threeMinutesLeft, this,
            [this] { popAlertWith(QString(), QStringLiteral("距离教室关闭还有3分钟"), {QStringLiteral("知道了")}, {}); });
    m_countdown->start(countdown);
}

void KQLivingClassRoom::cancleTimer()
{
    m_countdown->cancel();
}

void KQLivingClassRoom::updateAvaiableTime(qint64 seconds)
{
    if (m_avaiableTimeL)
        m_avaiableTimeL->setText(KoGeneralMethod::transToFormTimeWithSeconds(qMax<qint64>(0, seconds)));
}

void KQLivingClassRoom::delayTime(const QString &methodParam)
{
    // A parameter that parses to no object is read as an empty object, so delayTime is then read
    // from a missing key.
    const qint64 minutes = JsonValue::toInt(
        ChannelCommands::parseObject(methodParam).value_or(QJsonObject()).value(QStringLiteral("delayTime")));
    Threads::runOnMain(this, [this, minutes] {
        // A classroom that no longer accepts reports, or a delay the driver refuses, changes
        // nothing; otherwise the model takes the driver's new total so the two agree.
        if (!acceptsReport() || !m_countdown->delay(minutes))
            return;
        m_courseModel.setCourseTotalTime(m_countdown->countdown().courseTotalTime());
    });
}

// ---- Recording and end of the lesson

void KQLivingClassRoom::startRecordServices()
{
    // Only the first call asks the service; nothing in this file clears the flag, so a failed
    // request is not repeated from here.
    if (m_recordRequested)
        return;
    m_recordRequested = true;
    // Success is ignored; a failure's message is shown only while m_life still accepts answers.
    KQCoursesModelManager::startRecordServicesWith(m_courseModel, m_livingClassInfo, this, {},
                                                   [this](const QString &message, int) {
                                                       if (m_life.accepts(LessonLifecycle::Arrival::Answer))
                                                           showHudInformationWithText(message);
                                                   });
}

void KQLivingClassRoom::stopRecordRequest()
{
    // The stop command is enveloped with an empty parameter and sent under its own message id.
    channelCMDFilterWithMsg(ChannelCommands::envelope(ChannelCommands::kStopRecord, QString()),
                            ChannelCommands::kStopRecordMessageId);
}

void KQLivingClassRoom::activeEndCourse()
{
    if (!m_life.isOpen())
        return;
    // The end is reported once the service has the "24" (or the client gave
    // it up), so that the teacher's side stops recording before the lesson
    // ends; but never later than the bound, or a held connection would keep
    // the student in a lesson that is over.
    m_endAwaitsStopRecord = true;
    // The flag is set before the request and the timer start, so it is already in place when
    // either of them leads to stopRecordSettled.
    stopRecordRequest();
    m_stopRecordWait->start(kStopRecordWaitMs);
}

void KQLivingClassRoom::stopRecordSettled()
{
    // Stopping the wait and clearing the flag with exchange mean that only the first settle
    // reports the end; a later one, or a settle with no end pending, does nothing.
    m_stopRecordWait->stop();
    if (std::exchange(m_endAwaitsStopRecord, false))
        reportEndCourse();
}

void KQLivingClassRoom::reportEndCourse()
{
    // Any success closes: the service has ended the lesson and the recording
    // has stopped, whether or not the answer carries data.
    DataProcessCenter::postMethodWithAPI(
        kEndCourseApi, QVariantMap{{QStringLiteral("courseUuid"), m_courseModel.courseUuid}}, this,
        [this](const QJsonValue &, const QString &) {
            if (m_life.accepts(LessonLifecycle::Arrival::Answer))
                closeClassRoom();
        },
        [this](const QString &message, int kind) {
            if (!m_life.accepts(LessonLifecycle::Arrival::Answer))
                return;
            // The classroom stays open, but the student is always told why:
            // a refusal for a sign-in that is gone, or one with no text of
            // its own, carries no message to show.
            if (kind == FailureKind::RefusedCode112)
                showHudInformationWithText(QStringLiteral("登录已失效"));
            else if (message.isEmpty())
                showHudInformationWithText(QStringLiteral("下课未成功，请稍后再试"));
            else
                showHudInformationWithText(message);
        });
}
