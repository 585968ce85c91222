#include "classroom/KQLivingClassRoom.h"

#include "classroom/ChannelCommandReceiver.h"
#include "classroom/ChannelCommandSender.h"
#include "classroom/ClassRoomBoardSwitcher.h"
#include "classroom/CoursewareAreaBoard.h"
#include "classroom/KoClassRoomViewBoards.h"
#include "classroom/KoClassRoomView.h"
#include "classroom/KoMessageModel.h"
#include "classroom/LeaveHandshake.h"
#include "classroom/LessonCountdownDriver.h"
#include "classroom/VideoSession.h"
#include "classroom/beauty/KoBeautySwitchState.h"
#include "classroom/beauty/KoVideoSourceHandler.h"
#include "classroom/courseware/KoAddBlankBoardHeaderView.h"
#include "classroom/courseware/KoCoursewareListView.h"
#include "classroom/videos/KoVideoContainer.h"
#include "courses/KQCoursesModelManager.h"
#include "courses/KoUserAgroaInfo.h"
#include "foundation/JsonValue.h"
#include "foundation/Threads.h"
#include "kits/rtc/AgoraRtcEngineKit.h"
#include "kits/signaling/AgoraAPI.h"
#include "ui/KoLabel.h"
#include "ui/KoModalWindow.h"
#include "ui/KoTipsViewController.h"
#include "whiteboard/KoCoursewareScrollView.h"

#include "VantikoConfig.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

QString appId()
{
    return QString::fromUtf8(VantikoConfig::kAppId);
}

} // namespace

KQLivingClassRoom::KQLivingClassRoom(QObject *parent)
    : KoBaseViewController(parent)
    , m_leaveHandshake(new LeaveHandshake(LeaveHandshake::kCooldownMs, this))
    , m_countdown(new LessonCountdownDriver({}, this))
    , m_sender(std::make_unique<ChannelCommandSender>())
    , m_boards(std::make_unique<KoClassRoomViewBoards>())
    , m_boardSwitcher(std::make_unique<ClassRoomBoardSwitcher>(
          *m_boards, [this](const QString &text, const QString &msgId) { channelCMDFilterWithMsg(text, msgId); }))
    , m_beautySwitch(new KoBeautySwitchState(this))
{
}

KQLivingClassRoom::~KQLivingClassRoom()
{
    // A controller that goes without its close sequence still leaves nothing
    // behind that could call it.
    m_sender->close();
    if (m_classRoomView) {
        m_classRoomView->coursewareListView()->setDelegate(nullptr);
        m_classRoomView->addBlankBoardHeaderView()->setDelegate(nullptr);
    }
    if (m_inst)
        m_inst->clearCallbacks();
}

void KQLivingClassRoom::setBoardArea(KoCoursewareBoardArea *area)
{
    m_boards->setArea(area);
}

void KQLivingClassRoom::setAgroaUidList(const KoClassAgoraUidList &agroaUidList)
{
    m_agroaUidList = agroaUidList;
    KoUserAgroaInfo::shareRole().setAgroaUidList(agroaUidList);
}

KoVideosAreaV *KQLivingClassRoom::videosAreaV() const
{
    return m_classRoomView ? m_classRoomView->videosAreaV() : nullptr;
}

KoToolBarAreaView *KQLivingClassRoom::toolBarAreaView() const
{
    return m_classRoomView ? m_classRoomView->toolBarAreaView() : nullptr;
}

KoCoursewareScrollView *KQLivingClassRoom::coursewareArea() const
{
    return m_classRoomView ? m_classRoomView->coursewareArea() : nullptr;
}

KoClassRoomNaviView *KQLivingClassRoom::classRoomNaviView() const
{
    return m_classRoomView ? m_classRoomView->classRoomNaviView() : nullptr;
}

// ---- Opening

void KQLivingClassRoom::loadView()
{
    QRectF frame(0, 0, 1440, 900);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        frame = QRectF(QPointF(0, 0), screen->geometry().size());
    setView(create<KoClassRoomView>(frame));
}

void KQLivingClassRoom::viewDidLoad()
{
    KoBaseViewController::viewDidLoad();
    setUpSubviews();
    joinAgoraSignal();
    startRecordServices();
    setTimer();
}

void KQLivingClassRoom::setUpSubviews()
{
    m_classRoomView = qobject_cast<KoClassRoomView *>(view());
    m_boards->setRootView(m_classRoomView);
    KoClassRoomNaviView *topBar = m_classRoomView->classRoomNaviView();
    topBar->setDelegate(this);
    m_classRoomView->toolBarAreaView()->setDelegate(this);
    m_classRoomView->videosAreaV()->setDelegate(this);
    m_avaiableTimeL = topBar->avaiableTimeL();
    const CourseValueModel &card = m_courseModel.value;
    topBar->subjectL()->setText(QStringLiteral("%1-%2").arg(card.grade, card.subject));
    m_classRoomView->coursewareListView()->setDelegate(m_boardSwitcher.get());
    m_classRoomView->videosAreaV()->setAgoraUidList(m_agroaUidList);
    // The toggle shows the filter as the student left it.
    m_classRoomView->videosAreaV()->stuStateView()->setFaceUnityOn(m_beautySwitch->isOn());
    KoUserAgroaInfo::shareRole().setAgroaRoleChangedBlock([self = QPointer(this)] {
        if (self)
            self->updateRemoteUserState();
    });
    m_classRoomView->addBlankBoardHeaderView()->setDelegate(m_boardSwitcher.get());
    KoCoursewareScrollView *area = m_classRoomView->coursewareArea();
    area->setCommentDelegate(this);
    connect(area, &KoCoursewareScrollView::userScrollEnded, this,
            [this](double visibleY, double visibleHeight, double documentHeight) {
                scrollViewDidEndScroll({visibleY, visibleHeight, documentHeight});
            });
    m_areaBoard = std::make_unique<CoursewareAreaBoard>(area);
    setBoardArea(m_areaBoard.get());
}

// ---- Signaling

void KQLivingClassRoom::joinAgoraSignal()
{
    ChannelCommandHandler &handler = *this;
    m_receiver = std::make_unique<ChannelCommandReceiver>(m_agroaUidList, handler);
    AgoraAPI *inst = AgoraAPI::getInstanceWithoutMedia(appId());
    m_inst = inst;
    m_sender->open(inst, m_livingClassInfo.signallingChannelId);
    // Every callback is in place before the login can answer.
    setSignalingCallbacks(inst);
    loginAgoraSignal();
}

void KQLivingClassRoom::loginAgoraSignal()
{
    if (!m_inst)
        return;
    const qint64 uid = m_agroaUidList.stuAgoraUid();
    m_inst->login2(appId(), QString::number(uid), m_livingClassInfo.signalingKey, quint32(uid), QString(), 30, 3);
}

void KQLivingClassRoom::setSignalingCallbacks(AgoraAPI *inst)
{
    // The callbacks run on the signaling thread. They are cleared before the
    // controller leaves the lesson or goes, and clearing waits for a running
    // one, so `this` is whole while they run; view work hops to the main
    // thread and is dropped once the controller is gone.
    const QString channel = m_livingClassInfo.signallingChannelId;
    inst->setOnLoginSuccess([inst, channel] { inst->channelJoin(channel); });
    inst->setOnLoginFailed([this](int ecode) {
        if (ecode == kReconnectLoginFailure)
            reconnectAgoraSignal();
    });
    inst->setOnError([](int, const QString &) {});
    inst->setOnChannelJoined([this](const QString &) {
        Threads::runOnMain(this, [this] {
            // A report queued before the close finds the lesson left.
            if (!m_life.accepts(LessonLifecycle::Arrival::ChannelJoined))
                return;
            if (m_life.commandChannelJoined())
                loadAgoraKit();
            if (KoVideosAreaV *videos = videosAreaV())
                videos->videoViewAreaUser(KoVideosAreaV::kStudent, true);
        });
    });
    inst->setOnChannelJoinFailed([](const QString &, int) {});
    inst->setOnChannelUserJoined([this](const QString &account) {
        KoUserAgroaInfo::shareRole().someOneEnteredWithAccount(account);
        updateRemoteUserState();
    });
    inst->setOnChannelUserList([this](const QStringList &accounts) {
        KoUserAgroaInfo::shareRole().markBroadCastWithCurrentRoomAgroaList(accounts);
        updateRemoteUserState();
    });
    inst->setOnMessageChannelReceive([this](const QString &, const QString &account, const QString &msg) {
        m_receiver->filtReceivedChannelMSG(msg, account);
    });
    inst->setOnMessageInstantReceive([this](const QString &account, const QString &msg) {
        handleInstanceMSG(msg, account);
    });
    inst->setOnMessageSendSuccess([](const SignalingMessageId &) {});
    inst->setOnLogout([this](int ecode) {
        Threads::runOnMain(this, [this] {
            if (!acceptsReport())
                return;
            if (KoVideosAreaV *videos = videosAreaV())
                videos->videoViewAreaUser(KoVideosAreaV::kStudent, false);
        });
        if (ecode == kConnectionLost)
            reconnectAgoraSignal();
    });
    inst->setOnChannelUserLeaved([this](const QString &account) {
        Threads::runOnMain(this, [this, account] {
            if (!acceptsReport())
                return;
            KoUserAgroaInfo::shareRole().someOneGoOutWithAccount(account);
            updateRemoteUserState();
        });
    });
    inst->setOnReconnecting([] {});
    inst->setOnReconnected([] {});
}

void KQLivingClassRoom::reconnectAgoraSignal()
{
    popAlertWith(QStringLiteral("网络错误"), QStringLiteral("无法连接网络，请检查网络"), {QStringLiteral("再试一次")},
                 [self = QPointer(this)](int) {
                     // After the close there is no client: nothing logs in.
                     if (self)
                         self->loginAgoraSignal();
                 });
}

void KQLivingClassRoom::updateRemoteUserState()
{
    Threads::runOnMain(this, [this] {
        if (!acceptsReport())
            return;
        if (KoVideosAreaV *videos = videosAreaV())
            videos->updateRemoteUserState();
    });
}

void KQLivingClassRoom::popAlertWith(const QString &title, const QString &info, const QStringList &actionTitles,
                                     ClickBlock clickBlock)
{
    Threads::runOnMain(this, [this, title, info, actionTitles, clickBlock = std::move(clickBlock)] {
        if (!m_life.accepts(LessonLifecycle::Arrival::Answer))
            return;
        auto *tips = KoTipsViewController::tipsViewConttrollerWithTitle(title, info, actionTitles);
        if (clickBlock)
            tips->setClickButtonBlock(clickBlock);
        KoModalWindow::presentViewControllerAsModalWindow(tips, isViewLoaded() ? view() : nullptr);
    });
}

// ---- Sending

void KQLivingClassRoom::channelCMDFilterWithMsg(const QString &msg, const SignalingMessageId &msgID)
{
    if (m_life.accepts(LessonLifecycle::Arrival::Send))
        m_sender->sendChannel(msg, msgID);
}

void KQLivingClassRoom::drawShapeJson(KQBlankCommentView *, const QString &json)
{
    blankCommentViewDrawShapeJson(json);
}

void KQLivingClassRoom::brushState(KoCoursewareScrollView *, bool allowed)
{
    if (m_classRoomView)
        m_classRoomView->brushState(allowed);
}

void KQLivingClassRoom::blankCommentViewDrawShapeJson(const QString &shapeJson)
{
    if (KoUserAgroaInfo::shareRole().broadcastAgoraUid() != 0)
        channelCMDFilterWithMsg(shapeJson, ChannelCommands::kChannelMessageId);
}

void KQLivingClassRoom::chatAreaViewSendMessage(const QString &chatJson)
{
    channelCMDFilterWithMsg(chatJson, ChannelCommands::kChannelMessageId);
}

void KQLivingClassRoom::clearBlankBoardCommand()
{
    channelCMDFilterWithMsg(ChannelCommands::clearBoard(KoUserAgroaInfo::shareRole().timeStampNUM()), QString());
    Threads::runOnMain(this, [this] {
        if (KoCoursewareScrollView *area = coursewareArea())
            area->clearBlankBoardShapes();
    });
}

void KQLivingClassRoom::scrollViewDidEndScroll(const ChannelCommands::ScrollGeometry &geometry)
{
    channelCMDFilterWithMsg(ChannelCommands::scrollPositionCommand(ChannelCommands::scrollPosition(geometry)),
                            QString());
}

void KQLivingClassRoom::toolBarAreaViewApplyBecomeBroadcast()
{
    channelCMDFilterWithMsg(ChannelCommands::applyBroadcast(KoUserAgroaInfo::shareRole().timeStampNUM()), QString());
}

void KQLivingClassRoom::classRoombroadCastNotify()
{
    channelCMDFilterWithMsg(KoUserAgroaInfo::shareRole().broadCastNotifyCMDJson(), QString());
}

// ---- The views' events

void KQLivingClassRoom::classRoomNaviViewDirectLeave(KoClassRoomNaviView *)
{
    closeClassRoom();
}

void KQLivingClassRoom::classRoomNaviViewLockDesk(KoClassRoomNaviView *, const QString &cmdJson)
{
    channelCMDFilterWithMsg(cmdJson, QString());
}

void KQLivingClassRoom::toolBarAreaViewClearBlankBoard(KoToolBarAreaView *)
{
    clearBlankBoardCommand();
}

void KQLivingClassRoom::toolBarAreaViewApplyLeaveClass(KoToolBarAreaView *)
{
    toolBarAreaViewApplyLeaveClass();
}

void KQLivingClassRoom::toolBarAreaViewApplyBecomeBroadcast(KoToolBarAreaView *)
{
    toolBarAreaViewApplyBecomeBroadcast();
}

void KQLivingClassRoom::grantPenCMD(KoToolBarAreaView *, const QString &cmdJson)
{
    channelCMDFilterWithMsg(cmdJson, QString());
}

void KQLivingClassRoom::openCoursewareInfo(KoToolBarAreaView *, const KoCoursewareInfoPtr &info)
{
    getCoursewareImageListWith(info);
}

void KQLivingClassRoom::chatAreaViewSendMessage(KoChatAreaView *, const QString &chatJson)
{
    chatAreaViewSendMessage(chatJson);
}

void KQLivingClassRoom::videoSwitch(KoVideosAreaV *, int sessionType, bool muted)
{
    AgoraRtcEngineKit *engine = rtcEngine();
    if (sessionType == KoVideosAreaV::kStudent) {
        engine->muteLocalVideoStream(muted);
        localSession()->setVideoMute(muted);
        return;
    }
    engine->muteRemoteVideoStream(quint64(m_agroaUidList.teaAgoraUid()), muted);
    if (m_remoteSession)
        m_remoteSession->setVideoMute(muted);
}

void KQLivingClassRoom::audioSwitch(KoVideosAreaV *, int sessionType, bool muted)
{
    AgoraRtcEngineKit *engine = rtcEngine();
    if (sessionType == KoVideosAreaV::kStudent)
        engine->muteLocalAudioStream(muted);
    else
        engine->muteRemoteAudioStream(quint64(m_agroaUidList.teaAgoraUid()), muted);
}

bool KQLivingClassRoom::mayOpenCourseware(const KoCoursewareInfoPtr &info)
{
    if (!m_boardSwitcher->canAddBlankBoard()) {
        showHudInformationWithText(QStringLiteral("白板已达3个上限"));
        return false;
    }
    if (m_classRoomView->coursewareListView()->isContainsCoursewareUuid(info->coursewareUuid)) {
        showHudInformationWithText(QStringLiteral("该课件已经打开"));
        return false;
    }
    return true;
}

void KQLivingClassRoom::getCoursewareImageListWith(const KoCoursewareInfoPtr &info)
{
    if (!m_classRoomView || !info || !mayOpenCourseware(info))
        return;
    // Asked again when the pages arrive: other opens may have filled the
    // boards or opened the same courseware meanwhile.
    const QVariantMap param{{QStringLiteral("coursewareUuid"), info->coursewareUuid}};
    KQCoursesModelManager::handleCourseWareImagesWithParam(
        param, this,
        [this, info](const QList<KoCoursewarePageInfoPtr> &pages) {
            if (!m_life.accepts(LessonLifecycle::Arrival::Answer) || !m_classRoomView || !mayOpenCourseware(info))
                return;
            info->coursewarePages = pages;
            m_classRoomView->coursewareListView()->addNewCourseware(info);
            m_boards->setAvailableBBSCount(m_boardSwitcher->caculateAvailableBlankBoardCount());
        },
        [this](const QString &message, int) {
            if (m_life.accepts(LessonLifecycle::Arrival::Answer))
                showHudInformationWithText(message);
        });
}

// ---- Receiving (signaling thread)

void KQLivingClassRoom::chatViewReceiveMsg(qint64 role, const QString &msg)
{
    const KoMessageModel message = KoMessageModel::messageModelWithMsgType(role, msg);
    Threads::runOnMain(this, [this, message] {
        if (!acceptsReport())
            return;
        if (KoVideosAreaV *videos = videosAreaV())
            videos->receiveMessage(message);
    });
}

void KQLivingClassRoom::markAnchor(quint64 uid, qint64 role)
{
    Threads::runOnMain(this, [this, uid, role] {
        if (acceptsReport())
            KoUserAgroaInfo::shareRole().markAnchorWithUid(uid, role);
    });
}

void KQLivingClassRoom::resetClassStartDate()
{
    KoUserAgroaInfo::shareRole().resetClassStartDate();
}

void KQLivingClassRoom::correctTimeWith(qint64 durationMs)
{
    KoUserAgroaInfo::shareRole().correctTimeWith(durationMs);
}

void KQLivingClassRoom::penGranted(bool granted)
{
    Threads::runOnMain(this, [this, granted] {
        if (!acceptsReport())
            return;
        showHudInformationWithText(granted ? QStringLiteral("主讲开启授权") : QStringLiteral("主讲关闭授权"));
        if (m_classRoomView)
            m_classRoomView->brushState(granted);
    });
}

void KQLivingClassRoom::handleCourseAreaRelatedMessage(const QJsonObject &command)
{
    Threads::runOnMain(this, [this, command] {
        if (!acceptsReport())
            return;
        if (KoCoursewareScrollView *area = coursewareArea())
            area->handleCourseAreaRelatedMessage(command);
    });
}

// ---- Media

void KQLivingClassRoom::loadAgoraKit()
{
    AgoraRtcEngineKit *engine = rtcEngine();
    localSession();
    engine->startPreview();
    engine->joinChannelByToken(m_livingClassInfo.channelKey, m_livingClassInfo.commChannelId, QString(),
                               quint64(m_agroaUidList.stuAgoraUid()), {});
    m_life.mediaJoinRequested();
}

AgoraRtcEngineKit *KQLivingClassRoom::rtcEngine()
{
    if (m_rtcEngine)
        return m_rtcEngine;
    m_rtcEngine = AgoraRtcEngineKit::sharedEngineWithAppId(appId(), this);
    m_rtcEngine->setParameters(JsonValue::stringify(QJsonObject{{QStringLiteral("rtc.log_filter"), 32783}}));
    m_rtcEngine->setChannelProfile(int(m_channelProfile));
    m_rtcEngine->setVideoProfile(20, true);
    if (m_channelProfile == AgoraChannelProfileLiveBroadcasting)
        m_rtcEngine->setClientRole(AgoraClientRoleBroadcaster);
    // The camera through the beauty filter, on or off as the student left it.
    m_rtcEngine->setVideoSource(m_beautySwitch->makeVideoSource());
    m_rtcEngine->setLocalVideoMirrorMode(AgoraVideoMirrorModeDisabled);
    m_rtcEngine->enableVideo();
    return m_rtcEngine;
}

VideoSession *KQLivingClassRoom::localSession()
{
    if (m_localSession)
        return m_localSession;
    m_videoSessions.push_back(std::make_unique<VideoSession>(0));
    m_localSession = m_videoSessions.back().get();
    AgoraRtcEngineKit *engine = rtcEngine();
    engine->setupLocalVideo(m_localSession->canvas());
    engine->enableLocalVideo(true);
    engine->startPreview();
    return m_localSession;
}

VideoSession *KQLivingClassRoom::fetchSessionOfUid(quint64 uid) const
{
    for (const auto &session : m_videoSessions) {
        if (session->uid() == uid)
            return session.get();
    }
    return nullptr;
}

VideoSession *KQLivingClassRoom::videoSessionOfUid(quint64 uid)
{
    if (VideoSession *session = fetchSessionOfUid(uid))
        return session;
    m_videoSessions.push_back(std::make_unique<VideoSession>(uid));
    m_remoteSession = m_videoSessions.back().get();
    if (KoVideosAreaV *videos = videosAreaV())
        videos->remoteVideoContainer()->addVideoView(m_remoteSession->hostingView());
    return m_remoteSession;
}

void KQLivingClassRoom::deleteSessionWith(quint64 uid)
{
    auto found = std::find_if(m_videoSessions.begin(), m_videoSessions.end(),
                              [uid](const auto &session) { return session->uid() == uid; });
    if (found == m_videoSessions.end())
        return;
    if (found->get() == m_localSession)
        m_localSession = nullptr;
    if (found->get() == m_remoteSession)
        m_remoteSession = nullptr;
    m_videoSessions.erase(found);
}

void KQLivingClassRoom::firstLocalVideoFrameWithSize(AgoraRtcEngineKit *, QSize, int)
{
    if (!m_life.accepts(LessonLifecycle::Arrival::EngineCallback))
        return;
    KoVideosAreaV *videos = videosAreaV();
    if (!m_localSession || !videos)
        return;
    videos->localVideoContainer()->addVideoView(m_localSession->hostingView());
    videos->videoViewAreaUserVideoAndAudioState(KoVideosAreaV::kStudent, true);
}

void KQLivingClassRoom::firstRemoteVideoDecodedOfUid(AgoraRtcEngineKit *, quint64 uid, QSize, int)
{
    if (!m_life.accepts(LessonLifecycle::Arrival::EngineCallback))
        return;
    if (!m_rtcEngine)
        return;
    VideoSession *session = videoSessionOfUid(uid);
    m_rtcEngine->setupRemoteVideo(session->canvas());
    if (KoVideosAreaV *videos = videosAreaV())
        videos->videoViewAreaUserVideoAndAudioState(KoVideosAreaV::kTeacher, true);
}

void KQLivingClassRoom::didOfflineOfUid(AgoraRtcEngineKit *, quint64 uid, int)
{
    if (!m_life.accepts(LessonLifecycle::Arrival::EngineCallback))
        return;
    deleteSessionWith(uid);
    if (KoVideosAreaV *videos = videosAreaV())
        videos->videoViewAreaUserVideoAndAudioState(KoVideosAreaV::kTeacher, false);
}

void KQLivingClassRoom::networkQuality(AgoraRtcEngineKit *, quint64 uid, int, int rxQuality)
{
    if (!m_life.accepts(LessonLifecycle::Arrival::EngineCallback))
        return;
    if (uid != 0)
        return;
    if (KoClassRoomNaviView *topBar = classRoomNaviView())
        topBar->setQuality(rxQuality);
}

void KQLivingClassRoom::didVideoMuted(AgoraRtcEngineKit *, bool muted, quint64 uid)
{
    if (!m_life.accepts(LessonLifecycle::Arrival::EngineCallback))
        return;
    if (VideoSession *session = fetchSessionOfUid(uid))
        session->setVideoMute(muted);
}

// ---- Leaving

void KQLivingClassRoom::closeClassRoom()
{
    // Set first: whatever was queued before the close and arrives later is
    // dropped.
    if (!m_life.beginLeave())
        return;
    // The commands made while in the lesson go out before it is left.
    m_sender->flush();
    m_sender->close();
    if (m_reLoadMainWebviewBlock)
        m_reLoadMainWebviewBlock();
    cancleTimer();
    m_leaveHandshake->cancel();
    if (m_inst) {
        // The process-wide client outlives this controller: it must not call
        // it any more.
        m_inst->clearCallbacks();
        m_inst->channelLeave(m_livingClassInfo.signallingChannelId);
        m_inst->logout();
        m_inst = nullptr;
    }
    leaveMedia();
    m_life.finishLeave();
    emit didLeaveClassRoom();
}

void KQLivingClassRoom::leaveMedia()
{
    if (!m_rtcEngine)
        return;
    m_rtcEngine->leaveChannel({});
    m_rtcEngine->stopPreview();
    m_rtcEngine->setVideoSource(nullptr);
    m_localSession = nullptr;
    m_remoteSession = nullptr;
    m_videoSessions.clear();
    m_rtcEngine = nullptr;
}
