/*
 * Runs a live lesson on the student's side: the controller builds the classroom view, makes itself
 * and the board switcher the views' delegates, logs in to signaling when the view loads, and loads
 * the media engine once the command channel is joined. Outgoing commands go through
 * channelCMDFilterWithMsg into the signaling half. Incoming commands and signaling reports are
 * re-posted to the main thread and dropped unless m_life still accepts that kind of arrival, and
 * engine callbacks are checked the same way. closeClassRoom is the one exit: it marks the
 * lifecycle as leaving first, then takes down the timers, handshake, signaling and media in that
 * order before emitting didLeaveClassRoom.
 */
#include "classroom/KQLivingClassRoom.h"

#include "classroom/ChannelCommandReceiver.h"
#include "classroom/ClassRoomMedia.h"
#include "classroom/ClassRoomSignaling.h"
#include "classroom/ClassRoomBoardSwitcher.h"
#include "classroom/KoClassRoomViewBoards.h"
#include "classroom/KoClassRoomView.h"
#include "classroom/KoMessageModel.h"
#include "classroom/LeaveHandshake.h"
#include "classroom/LessonCountdownDriver.h"
#include "classroom/SignalingKeyRenewal.h"
#include "classroom/VideoSession.h"
#include "classroom/beauty/KoBeautySwitchState.h"
#include "classroom/courseware/KoAddBlankBoardHeaderView.h"
#include "classroom/courseware/KoCoursewareListView.h"
#include "classroom/videos/KoVideoContainer.h"
#include "courses/KQCoursesModelManager.h"
#include "courses/KoUserAgroaInfo.h"
#include "foundation/Threads.h"
#include "kits/rtc/AgoraRtcEngineKit.h"
#include "ui/KoLabel.h"
#include "ui/KoModalWindow.h"
#include "ui/KoTipsViewController.h"
#include "whiteboard/KoCoursewareScrollView.h"

#include "VantikoConfig.h"

#include <QGuiApplication>
#include <QNetworkReply>
#include <QScreen>

namespace {

QString appId()
{
    // The same id serves both the signaling login and the media lesson.
    return QString::fromUtf8(VantikoConfig::kAppId);
}

} // namespace

// The members are built in declaration order, and that order is needed: m_signaling is built from
// m_life with this as its listener before m_keyRenewal, which holds a reference to it. The
// renewal's four callbacks reconnect with a notice, supply the course uuid, store a renewed
// signaling key and give up by leaving. The board switcher sends through channelCMDFilterWithMsg,
// and the media half reads the beauty switch, so each comes after what it uses.
KQLivingClassRoom::KQLivingClassRoom(QObject *parent)
    : KoBaseViewController(parent)
    , m_leaveHandshake(new LeaveHandshake(LeaveHandshake::kCooldownMs, this))
    , m_countdown(new LessonCountdownDriver({}, this))
    , m_stopRecordWait(new QTimer(this))
    , m_signaling(std::make_unique<ClassRoomSignaling>(m_life, static_cast<ClassRoomSignaling::Listener &>(*this)))
    , m_keyRenewal(new SignalingKeyRenewal(
          *m_signaling, m_life,
          {[this](bool keyRefused) { reconnectAgoraSignal(keyRefused); }, [this] { return m_courseModel.courseUuid; },
           [this](const QString &key) { m_livingClassInfo.signalingKey = key; }, [this] { leaveForLostSignaling(); }},
          this))
    , m_boards(std::make_unique<KoClassRoomViewBoards>())
    , m_boardSwitcher(std::make_unique<ClassRoomBoardSwitcher>(
          *m_boards, [this](const QString &text, const QString &msgId) { channelCMDFilterWithMsg(text, msgId); }))
    , m_beautySwitch(new KoBeautySwitchState(this))
    , m_media(std::make_unique<ClassRoomMedia>(*this, *m_beautySwitch, m_life))
{
    // Single-shot, so stopRecordSettled fires at most once for each start of the wait; this bounds
    // how long an agreed end waits for its "24" to be answered.
    m_stopRecordWait->setSingleShot(true);
    connect(m_stopRecordWait, &QTimer::timeout, this, &KQLivingClassRoom::stopRecordSettled);
}

KQLivingClassRoom::~KQLivingClassRoom()
{
    // A controller that goes without its close sequence still leaves nothing
    // behind that could call it (the signaling half clears its callbacks).
    m_signaling.reset();
    // setUpSubviews made the board switcher the delegate of the courseware list and of the
    // blank-board header. The switcher dies with this controller, so both delegates are cleared
    // while the view may still exist.
    if (m_classRoomView) {
        m_classRoomView->coursewareListView()->setDelegate(nullptr);
        m_classRoomView->addBlankBoardHeaderView()->setDelegate(nullptr);
    }
}

void KQLivingClassRoom::setAgroaUidList(const KoClassAgoraUidList &agroaUidList)
{
    m_agroaUidList = agroaUidList;
    // The shared role state gets the same list, so code that reads shareRole sees this lesson's
    // participants.
    KoUserAgroaInfo::shareRole().setAgroaUidList(agroaUidList);
}

KoVideosAreaV *KQLivingClassRoom::videosAreaV() const
{
    // Null before setUpSubviews stores the view, and null again once the view is destroyed,
    // because m_classRoomView is a QPointer.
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
    // Falls back to 1440×900 when no primary screen is reported; otherwise the view takes the full
    // screen size at origin 0,0.
    QRectF frame(0, 0, 1440, 900);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        frame = QRectF(QPointF(0, 0), screen->geometry().size());
    setView(create<KoClassRoomView>(frame));
}

void KQLivingClassRoom::viewDidLoad()
{
    // setUpSubviews runs first because it stores m_classRoomView and the remaining-time label,
    // which the later steps reach through the view accessors.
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
    // The subject label reads grade-subject; for example, grade "3" and subject "Math" show
    // "3-Math".
    topBar->subjectL()->setText(QStringLiteral("%1-%2").arg(card.grade, card.subject));
    m_classRoomView->coursewareListView()->setDelegate(m_boardSwitcher.get());
    m_classRoomView->videosAreaV()->setAgoraUidList(m_agroaUidList);
    // The media lesson uses the channel key and the comm channel id, with the student's Agora uid
    // as the local uid. Signaling uses the signaling key and the signaling channel id instead.
    m_media->setLesson({appId(), m_channelProfile, m_livingClassInfo.channelKey, m_livingClassInfo.commChannelId,
                        quint64(m_agroaUidList.stuAgoraUid())});
    m_media->setVideosArea(m_classRoomView->videosAreaV());
    // The toggle shows the filter as the student left it.
    m_classRoomView->videosAreaV()->stuStateView()->setFaceUnityOn(m_beautySwitch->isOn());
    // The block is stored in the shared role state, which may outlive this controller, so it
    // captures a QPointer and does nothing once the controller is gone.
    KoUserAgroaInfo::shareRole().setAgroaRoleChangedBlock([self = QPointer(this)] {
        if (self)
            self->updateRemoteUserState();
    });
    m_classRoomView->addBlankBoardHeaderView()->setDelegate(m_boardSwitcher.get());
    KoCoursewareScrollView *area = m_classRoomView->coursewareArea();
    area->setCommentDelegate(this);
    // The scroll view reports the visible top, the visible height and the document height when a
    // scroll ends; they are packed into a ScrollGeometry for the scroll command.
    connect(area, &KoCoursewareScrollView::userScrollEnded, this,
            [this](double visibleY, double visibleHeight, double documentHeight) {
                scrollViewDidEndScroll({visibleY, visibleHeight, documentHeight});
            });
}

// ---- Signaling

void KQLivingClassRoom::joinAgoraSignal()
{
    const qint64 uid = m_agroaUidList.stuAgoraUid();
    // One uid serves as the signaling account in decimal text and as the numeric uid; for example,
    // 1024 logs in as "1024".
    ClassRoomSignaling::Lesson lesson{appId(), QString::number(uid), quint32(uid), m_livingClassInfo.signalingKey,
                                      m_livingClassInfo.signallingChannelId};
    // Received channel commands are dispatched to this controller's private ChannelCommandHandler
    // side.
    ChannelCommandHandler &handler = *this;
    m_signaling->joinAgoraSignal(lesson, m_agroaUidList, handler);
}

void KQLivingClassRoom::reconnectAgoraSignal(bool keyRefused)
{
    popAlertWith(QStringLiteral("网络错误"), QStringLiteral("无法连接网络，请检查网络"), {QStringLiteral("再试一次")},
                 [self = QPointer(this), keyRefused](int tag) {
                     // Escape or the title bar's close leaves the student in
                     // the classroom, free to leave; after the close there is
                     // no client, and nothing logs in.
                     if (self && tag == 1)
                         self->m_keyRenewal->retry(keyRefused);
                 });
}

void KQLivingClassRoom::leaveForLostSignaling()
{
    // If the lesson is already leaving, closeClassRoom returns at once, but the notice below is
    // still shown.
    closeClassRoom();
    // Over the course list: the classroom's window is gone.
    KoModalWindow::presentViewControllerAsModalWindow(
        KoTipsViewController::tipsViewConttrollerWithTitle(QStringLiteral("提示"),
                                                           QStringLiteral("无法连接教室，请重新进入教室"),
                                                           {QStringLiteral("知道了")}),
        nullptr);
}

void KQLivingClassRoom::commandChannelJoined()
{
    // The key renewal hears of the join first. The media engine is loaded only when the
    // lifecycle's commandChannelJoined() answers true, while the student's tile is marked present
    // on every join.
    m_keyRenewal->joined();
    if (m_life.commandChannelJoined())
        loadAgoraKit();
    if (KoVideosAreaV *videos = videosAreaV())
        videos->videoViewAreaUser(KoVideosAreaV::kStudent, true);
}

void KQLivingClassRoom::signalingLoggedOut()
{
    // The mirror of the join: the student's tile is marked absent, and nothing else changes here.
    if (KoVideosAreaV *videos = videosAreaV())
        videos->videoViewAreaUser(KoVideosAreaV::kStudent, false);
}

void KQLivingClassRoom::signalingUnreachable(bool keyRefused)
{
    // SignalingKeyRenewal decides what follows, and it may call back into reconnectAgoraSignal or
    // leaveForLostSignaling through the callbacks given in the constructor.
    m_keyRenewal->unreachable(keyRefused);
}

void KQLivingClassRoom::rosterChanged()
{
    updateRemoteUserState();
}

void KQLivingClassRoom::instantMessageReceived(const QString &msg, const QString &account)
{
    handleInstanceMSG(msg, account);
}

void KQLivingClassRoom::updateRemoteUserState()
{
    // Posted to the main thread and checked there, so a roster change queued before the close is
    // dropped if it runs after it.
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
    // clickBlock is moved into the posted lambda. The dialog appears only while the lifecycle
    // still accepts answers. It is parented to the classroom view if that is loaded, and otherwise
    // shown with no parent.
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
    // The board switcher, board clearing, scrolling, anchor requests, lock-desk and pen grants all
    // send through this one path.
    m_signaling->sendChannel(msg, msgID);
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
    // Shapes go out only while the broadcasting anchor uid is non-zero; with no anchor, a finished
    // shape is not sent.
    if (KoUserAgroaInfo::shareRole().broadcastAgoraUid() != 0)
        channelCMDFilterWithMsg(shapeJson, ChannelCommands::kChannelMessageId);
}

void KQLivingClassRoom::chatAreaViewSendMessage(const QString &chatJson,
                                                std::function<void(ClassRoomSignaling::GivenUp)> givenUp)
{
    // Unlike shapes, chat lines are sent whether or not there is an anchor; givenUp lets the chat
    // view mark a line that signaling abandons.
    m_signaling->sendChannel(chatJson, ChannelCommands::kChannelMessageId, std::move(givenUp));
}

void KQLivingClassRoom::clearBlankBoardCommand()
{
    // The command is sent first, from whatever thread called. The own board is cleared afterwards
    // on the main thread, which is skipped if the courseware area is gone.
    channelCMDFilterWithMsg(ChannelCommands::clearBoard(KoUserAgroaInfo::shareRole().timeStampNUM()), QString());
    Threads::runOnMain(this, [this] {
        if (KoCoursewareScrollView *area = coursewareArea())
            area->clearBlankBoardShapes();
    });
}

void KQLivingClassRoom::scrollViewDidEndScroll(const ChannelCommands::ScrollGeometry &geometry)
{
    // ChannelCommands::scrollPosition reduces the geometry to a position, which is then wrapped as
    // the scroll command.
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
    // The view argument is dropped; the handshake itself lives in the no-argument overload.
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

void KQLivingClassRoom::chatAreaViewSendMessage(KoChatAreaView *view, const QString &chatJson)
{
    // The line being sent is captured now, so a later give-up marks that line even if more lines
    // have been sent since. The QPointer skips the marking once the chat view is gone. Unconfirmed
    // maps to Delivery::Unconfirmed, and any other give-up maps to Undelivered.
    chatAreaViewSendMessage(chatJson, [view = QPointer(view), line = view->sendingLine()](ClassRoomSignaling::GivenUp how) {
        if (view)
            view->markDelivery(line, how == ClassRoomSignaling::GivenUp::Unconfirmed ? KoMessageModel::Delivery::Unconfirmed
                                                                                     : KoMessageModel::Delivery::Undelivered);
    });
}

void KQLivingClassRoom::videoSwitch(KoVideosAreaV *, int sessionType, bool muted)
{
    AgoraRtcEngineKit *engine = m_media->rtcEngine();
    // kStudent is the own stream: the engine stops or resumes publishing it, and the local session
    // mirrors that state. Any other type is the teacher's stream, addressed by the teacher's Agora
    // uid. Its session may not exist yet, hence the check.
    if (sessionType == KoVideosAreaV::kStudent) {
        engine->muteLocalVideoStream(muted);
        m_media->localSession()->setVideoMute(muted);
        return;
    }
    engine->muteRemoteVideoStream(quint64(m_agroaUidList.teaAgoraUid()), muted);
    if (VideoSession *remote = m_media->remoteSession())
        remote->setVideoMute(muted);
}

void KQLivingClassRoom::audioSwitch(KoVideosAreaV *, int sessionType, bool muted)
{
    AgoraRtcEngineKit *engine = m_media->rtcEngine();
    // Audio has no session state to mirror, so only the engine is told.
    if (sessionType == KoVideosAreaV::kStudent)
        engine->muteLocalAudioStream(muted);
    else
        engine->muteRemoteAudioStream(quint64(m_agroaUidList.teaAgoraUid()), muted);
}

bool KQLivingClassRoom::mayOpenCourseware(const KoCoursewareInfoPtr &info)
{
    // The checks run in this order, so when all boards are in use the notice reports the limit,
    // even for a courseware that is already open.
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
    // The early check saves a request that could not be used; the view is null before it loads.
    if (!m_classRoomView || !info || !mayOpenCourseware(info))
        return;
    // Asked again when the pages arrive: other opens may have filled the
    // boards or opened the same courseware meanwhile.
    const QVariantMap param{{QStringLiteral("coursewareUuid"), info->coursewareUuid}};
    KQCoursesModelManager::handleCourseWareImagesWithParam(
        param, this,
        [this, info](const QList<KoCoursewarePageInfoPtr> &pages) {
            // A late answer is dropped if it arrives after leaving or after the view is gone. On
            // success, the pages are attached to info, the courseware is listed, and the count of
            // free boards is recomputed.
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

// ---- Receiving

void KQLivingClassRoom::chatViewReceiveMsg(qint64 role, const QString &msg)
{
    // The message model is built on the calling thread; only handing it to the videos area waits
    // for the main thread.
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
    // Dropped if it runs after the lesson is left, like every report posted to the main thread.
    Threads::runOnMain(this, [this, uid, role] {
        if (acceptsReport())
            KoUserAgroaInfo::shareRole().markAnchorWithUid(uid, role);
    });
}

void KQLivingClassRoom::resetClassStartDate()
{
    // Time corrections go straight to the shared role state on the calling thread, without the
    // lifecycle check the posted reports have.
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
        // The notice names the change, and the view's brush follows the grant, with true enabling
        // drawing.
        showHudInformationWithText(granted ? QStringLiteral("主讲开启授权") : QStringLiteral("主讲关闭授权"));
        if (m_classRoomView)
            m_classRoomView->brushState(granted);
    });
}

void KQLivingClassRoom::handleCourseAreaRelatedMessage(const QJsonObject &command)
{
    Threads::runOnMain(this, [this, command] {
        // The command reaches the courseware area only while reports are accepted and the area
        // still exists.
        if (!acceptsReport())
            return;
        if (KoCoursewareScrollView *area = coursewareArea())
            area->handleCourseAreaRelatedMessage(command);
    });
}

// ---- Media

void KQLivingClassRoom::loadAgoraKit()
{
    m_media->loadAgoraKit();
}

AgoraRtcEngineKit *KQLivingClassRoom::rtcEngineIfLoaded() const
{
    return m_media->engineIfLoaded();
}

int KQLivingClassRoom::videoSessionCount() const
{
    return m_media->videoSessionCount();
}

VideoSession *KQLivingClassRoom::fetchSessionOfUid(quint64 uid) const
{
    return m_media->fetchSessionOfUid(uid);
}

void KQLivingClassRoom::firstLocalVideoFrameWithSize(AgoraRtcEngineKit *, QSize, int)
{
    // Each engine callback asks the lifecycle first, so callbacks after leaving are ignored.
    if (!m_life.accepts(LessonLifecycle::Arrival::EngineCallback))
        return;
    KoVideosAreaV *videos = videosAreaV();
    // Uid 0 is the local session. Its hosting view goes into the local container, and the
    // student's tile is marked with video and audio.
    VideoSession *local = m_media->fetchSessionOfUid(0);
    if (!local || !videos)
        return;
    videos->localVideoContainer()->addVideoView(local->hostingView());
    videos->videoViewAreaUserVideoAndAudioState(KoVideosAreaV::kStudent, true);
}

void KQLivingClassRoom::firstRemoteVideoDecodedOfUid(AgoraRtcEngineKit *, quint64 uid, QSize, int)
{
    if (!m_life.accepts(LessonLifecycle::Arrival::EngineCallback))
        return;
    AgoraRtcEngineKit *engine = m_media->engineIfLoaded();
    if (!engine)
        return;
    // The remote session's canvas is handed to the engine so the decoded stream renders there;
    // this path marks the teacher's tile whatever the uid.
    engine->setupRemoteVideo(m_media->videoSessionOfUid(uid)->canvas());
    if (KoVideosAreaV *videos = videosAreaV())
        videos->videoViewAreaUserVideoAndAudioState(KoVideosAreaV::kTeacher, true);
}

void KQLivingClassRoom::didOfflineOfUid(AgoraRtcEngineKit *, quint64 uid, int)
{
    if (!m_life.accepts(LessonLifecycle::Arrival::EngineCallback))
        return;
    // The departed uid's session is deleted, and the teacher's tile is marked without media
    // whichever uid left.
    m_media->deleteSessionWith(uid);
    if (KoVideosAreaV *videos = videosAreaV())
        videos->videoViewAreaUserVideoAndAudioState(KoVideosAreaV::kTeacher, false);
}

void KQLivingClassRoom::networkQuality(AgoraRtcEngineKit *, quint64 uid, int, int rxQuality)
{
    if (!m_life.accepts(LessonLifecycle::Arrival::EngineCallback))
        return;
    // Only uid 0, the local link, updates the top bar with its receive quality; for example,
    // rxQuality 3 reaches setQuality(3).
    if (uid != 0)
        return;
    if (KoClassRoomNaviView *topBar = classRoomNaviView())
        topBar->setQuality(rxQuality);
}

void KQLivingClassRoom::didVideoMuted(AgoraRtcEngineKit *, bool muted, quint64 uid)
{
    if (!m_life.accepts(LessonLifecycle::Arrival::EngineCallback))
        return;
    // A uid that has no session yet is skipped.
    if (VideoSession *session = m_media->fetchSessionOfUid(uid))
        session->setVideoMute(muted);
}

// ---- Leaving

void KQLivingClassRoom::closeClassRoom()
{
    // Set first: whatever was queued before the close and arrives later is
    // dropped.
    if (!m_life.beginLeave())
        return;

    // The reload block runs before any teardown, while signaling and media are still up.
    if (m_reLoadMainWebviewBlock)
        m_reLoadMainWebviewBlock();
    // The countdown and the handshake stop before signaling is left, so neither acts during the
    // teardown below.
    cancleTimer();
    m_leaveHandshake->cancel();
    // What was sent in the lesson goes out before the channel is left.
    m_signaling->leave();
    // An agreed end still waiting for its "24" is reported now: the "24" went
    // out before the logout, and the answer to neither is awaited any more.
    if (std::exchange(m_endAwaitsStopRecord, false))
        reportEndCourse();
    // Media is left after signaling. Then the lifecycle is marked as left, and the window is told
    // to close.
    m_media->leave();
    m_life.finishLeave();
    emit didLeaveClassRoom();
}
