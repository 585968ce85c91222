#pragma once

#include "classroom/ChannelCommandHandler.h"
#include "classroom/ChannelCommands.h"
#include "classroom/ClassRoomSignaling.h"
#include "classroom/KoClassRoomView.h"
#include "classroom/LessonLifecycle.h"
#include "classroom/topbar/KoClassRoomNaviView.h"
#include "classroom/toolbar/KoToolBarAreaView.h"
#include "classroom/videos/KoVideosAreaV.h"
#include "courses/CourseModel.h"
#include "courses/KQLivingClassInfo.h"
#include "courses/KoClassAgoraUidList.h"
#include "kits/rtc/AgoraRtcEngineDelegate.h"
#include "ui/KoBaseViewController.h"
#include "whiteboard/KoCoursewareScrollViewDelegate.h"

#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class AgoraRtcEngineKit;
class KoBeautySwitchState;
class LeaveHandshake;
class LessonCountdownDriver;
class ClassRoomMedia;
class SignalingKeyRenewal;
class ClassRoomBoardSwitcher;
class KoClassRoomViewBoards;
class KoCoursewareScrollView;
class KoLabel;
class VideoSession;

// The lesson's view controller and the classroom's coordinator: it builds the
// classroom's views and is their delegate, and hands the lesson's work to its
// parts: the signaling half (login, command channel, ordered sends), the media
// half (engine, media channel, video sessions), the board switcher, the
// leave-lesson handshake and the countdown. The lesson's life (entering,
// joined, leaving, left) is one LessonLifecycle that every late arrival
// consults; the close sets it first and takes everything down once, however
// the lesson is left.
//
// Threads: views and the media engine on the main thread; what the signaling
// client reports reaches it on the main thread too (dropped once the lesson
// is left or the controller is gone). Sends may come from any thread.
class KQLivingClassRoom : public KoBaseViewController,
                          public AgoraRtcEngineDelegate,
                          public KoClassRoomNaviViewDelegate,
                          public KoToolBarAreaViewDelegate,
                          public KoVideosAreaVDelegate,
                          public KoCoursewareScrollViewDelegate,
                          private ChannelCommandHandler,
                          private ClassRoomSignaling::Listener
{
    Q_OBJECT

public:
    using ClickBlock = std::function<void(int tag)>;

    explicit KQLivingClassRoom(QObject *parent = nullptr);
    ~KQLivingClassRoom() override;

    // Set by the lesson entry, in this order, before the view is loaded.
    const CourseModel &courseModel() const { return m_courseModel; }
    void setCourseModel(const CourseModel &courseModel) { m_courseModel = courseModel; }
    const KoClassAgoraUidList &agroaUidList() const { return m_agroaUidList; }
    // Also hands the participants to the room state.
    void setAgroaUidList(const KoClassAgoraUidList &agroaUidList);
    const KQLivingClassInfo &livingClassInfo() const { return m_livingClassInfo; }
    void setLivingClassInfo(const KQLivingClassInfo &livingClassInfo) { m_livingClassInfo = livingClassInfo; }
    qint64 channelProfile() const { return m_channelProfile; }
    void setChannelProfile(qint64 channelProfile) { m_channelProfile = channelProfile; }
    // Runs first when the classroom closes (the main screen reloads its page).
    const std::function<void()> &reLoadMainWebviewBlock() const { return m_reLoadMainWebviewBlock; }
    void setReLoadMainWebviewBlock(std::function<void()> block) { m_reLoadMainWebviewBlock = std::move(block); }

    // The close sequence, run once however the lesson ends: the reload block,
    // the countdown stopped, signaling left and logged out, the media channel
    // left, then didLeaveClassRoom. Never call it from inside a close event of
    // the classroom window: the window closes in answer to it.
    virtual void closeClassRoom();
    bool hasLeftClassRoom() const { return m_life.hasLeft(); }
    const LessonLifecycle &lifecycle() const { return m_life; }

    // Shows the notice dialog modal over the classroom; from any thread. The
    // block gets 1..n for the buttons, 0 for the close button.
    void popAlertWith(const QString &title, const QString &info, const QStringList &actionTitles,
                      ClickBlock clickBlock);

    // Sends one command on the lesson's channel, whole or in chunk commands;
    // from any thread. Nothing once the lesson is left.
    void channelCMDFilterWithMsg(const QString &msg, const SignalingMessageId &msgID);
    // The board's finished shape: sent only while an anchor is known.
    void blankCommentViewDrawShapeJson(const QString &shapeJson);
    // The chat's line: always sent. givenUp runs on the main thread if the
    // line is finally given up.
    void chatAreaViewSendMessage(const QString &chatJson,
                                 std::function<void(ClassRoomSignaling::GivenUp)> givenUp = {});
    // "08", then the own board is emptied.
    void clearBlankBoardCommand();
    // "35" after the student ends a live scroll of the courseware area.
    void scrollViewDidEndScroll(const ChannelCommands::ScrollGeometry &geometry);
    // "18": ask to become the anchor.
    void toolBarAreaViewApplyBecomeBroadcast();
    // "26" naming the student as anchor.
    void classRoombroadCastNotify();

    // The leave-lesson handshake (main thread unless said otherwise).
    // The toolbar's end-lesson button: without an anchor, a confirmation to
    // leave without ending the lesson; else "00" to the anchor, at most once
    // per cooldown.
    void toolBarAreaViewApplyLeaveClass();
    // The other side asks to end the lesson; from any thread.
    void receiveLeaveClassApplicationFromAccount(const QString &account);
    // Somebody asks to speak: "19" (agreed, the own video stops) or "20".
    void receiveApplySpeakWithAccount(const QString &account);
    const LeaveHandshake &leaveHandshake() const { return *m_leaveHandshake; }

    // The lesson's countdown, recording and end.
    // Shows the lesson's remaining time and starts counting it down.
    void setTimer();
    void cancleTimer();
    // The remaining-time label shows the seconds (a negative remainder as 0).
    void updateAvaiableTime(qint64 seconds);
    LessonCountdownDriver &countdownDriver() const { return *m_countdown; }
    // Asks the service to record the lesson; once per classroom.
    void startRecordServices();
    // The lesson ends by agreement: "24" to stop the recording, then the end
    // reported to the service, whose success closes the classroom. The end
    // waits for the "24" to be answered at most this long: with signaling
    // held, the student would otherwise sit in a lesson that is over.
    static constexpr int kStopRecordWaitMs = 3000;
    void activeEndCourse();
    void stopRecordRequest();
    // Posts the end of the lesson to the service.
    void reportEndCourse();
    // Before the view loads: the cooldown between two leave requests, and the
    // steady clock (milliseconds) the countdown reads.
    void setLeaveCooldownMs(int ms);
    void setCountdownClock(std::function<qint64()> clock);

    // Board switching for the courseware list and the tabs.
    ClassRoomBoardSwitcher &boardSwitcher() const { return *m_boardSwitcher; }

    // Views, once loaded.
    KoClassRoomView *classRoomView() const { return m_classRoomView; }
    KoVideosAreaV *videosAreaV() const;
    KoToolBarAreaView *toolBarAreaView() const;
    KoCoursewareScrollView *coursewareArea() const;
    KoClassRoomNaviView *classRoomNaviView() const;
    KoLabel *avaiableTimeL() const { return m_avaiableTimeL; }

    // The views' events.
    void classRoomNaviViewDirectLeave(KoClassRoomNaviView *view) override;
    void classRoomNaviViewLockDesk(KoClassRoomNaviView *view, const QString &cmdJson) override;
    void toolBarAreaViewClearBlankBoard(KoToolBarAreaView *view) override;
    void toolBarAreaViewApplyLeaveClass(KoToolBarAreaView *view) override;
    void toolBarAreaViewApplyBecomeBroadcast(KoToolBarAreaView *view) override;
    void grantPenCMD(KoToolBarAreaView *view, const QString &cmdJson) override;
    void openCoursewareInfo(KoToolBarAreaView *view, const KoCoursewareInfoPtr &info) override;
    void chatAreaViewSendMessage(KoChatAreaView *view, const QString &chatJson) override;
    // Session type 1 the student's own stream, else the teacher's; true mutes.
    void videoSwitch(KoVideosAreaV *view, int sessionType, bool muted) override;
    void audioSwitch(KoVideosAreaV *view, int sessionType, bool muted) override;
    // The board's events: a finished mark of the student's, and whether the
    // student may draw.
    void drawShapeJson(KQBlankCommentView *view, const QString &json) override;
    void brushState(KoCoursewareScrollView *area, bool allowed) override;
    // Opens a courseware in the list, unless the boards are full or it is
    // open already.
    void getCoursewareImageListWith(const KoCoursewareInfoPtr &info);

    // Media state, for the video column.
    AgoraRtcEngineKit *rtcEngineIfLoaded() const;
    int videoSessionCount() const;
    VideoSession *fetchSessionOfUid(quint64 uid) const;

    // Engine callbacks (main thread).
    void firstLocalVideoFrameWithSize(AgoraRtcEngineKit *engine, QSize size, int elapsed) override;
    void firstRemoteVideoDecodedOfUid(AgoraRtcEngineKit *engine, quint64 uid, QSize size, int elapsed) override;
    void didOfflineOfUid(AgoraRtcEngineKit *engine, quint64 uid, int reason) override;
    void networkQuality(AgoraRtcEngineKit *engine, quint64 uid, int txQuality, int rxQuality) override;
    void didVideoMuted(AgoraRtcEngineKit *engine, bool muted, quint64 uid) override;

signals:
    // The lesson is over; the classroom window should close now.
    void didLeaveClassRoom();

protected:
    void loadView() override;
    void viewDidLoad() override;
    // The leave-lesson handshake's instant messages.
    virtual void handleInstanceMSG(const QString &msg, const QString &account);

private:
    void setUpSubviews();
    void joinAgoraSignal();
    // The notice of lost signaling. Its button tries again (SignalingKeyRenewal);
    // closing it logs in nothing.
    void reconnectAgoraSignal(bool keyRefused);
    // Signaling cannot be had in this lesson: the classroom closes, and a
    // notice over the course list says so.
    void leaveForLostSignaling();
    void updateRemoteUserState();
    void loadAgoraKit();

    // The signaling half's reports.
    void commandChannelJoined() override;
    void signalingLoggedOut() override;
    void signalingUnreachable(bool keyRefused) override;
    void rosterChanged() override;
    void instantMessageReceived(const QString &msg, const QString &account) override;
    void stopRecordSettled() override;
    // Whether a courseware may open now; else the notice saying why.
    bool mayOpenCourseware(const KoCoursewareInfoPtr &info);
    bool acceptsReport() const { return m_life.accepts(LessonLifecycle::Arrival::SignalingReport); }

    // Received commands.
    void chatViewReceiveMsg(qint64 role, const QString &msg) override;
    void delayTime(const QString &methodParam) override;
    void markAnchor(quint64 uid, qint64 role) override;
    void resetClassStartDate() override;
    void correctTimeWith(qint64 durationMs) override;
    void penGranted(bool granted) override;
    void handleCourseAreaRelatedMessage(const QJsonObject &command) override;

    CourseModel m_courseModel;
    KoClassAgoraUidList m_agroaUidList;
    KQLivingClassInfo m_livingClassInfo;
    qint64 m_channelProfile = 0;
    std::function<void()> m_reLoadMainWebviewBlock;

    QPointer<KoClassRoomView> m_classRoomView;
    QPointer<KoLabel> m_avaiableTimeL;
    // Consulted by every late arrival; outlives both halves below.
    LessonLifecycle m_life;

    LeaveHandshake *m_leaveHandshake;     // main thread
    LessonCountdownDriver *m_countdown;   // main thread
    bool m_recordRequested = false;
    bool m_endAwaitsStopRecord = false; // an agreed end waits for the "24" to be answered
    QTimer *m_stopRecordWait;           // bounds that wait; a child
    std::unique_ptr<ClassRoomSignaling> m_signaling;
    SignalingKeyRenewal *m_keyRenewal; // a child
    std::unique_ptr<KoClassRoomViewBoards> m_boards;
    std::unique_ptr<ClassRoomBoardSwitcher> m_boardSwitcher;

    KoBeautySwitchState *m_beautySwitch; // owned as a child
    std::unique_ptr<ClassRoomMedia> m_media;
};
