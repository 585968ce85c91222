#include "ClassRoomFixture.h"
#include "ClassRoomViews.h"
#include "ToastTexts.h"

#include "classroom/ChannelChunkPlanner.h"
#include "classroom/ChannelCommands.h"
#include "whiteboard/KQBlankCommentView.h"
#include "whiteboard/KoCoursewareScrollView.h"
#include "classroom/VideoSession.h"
#include "classroom/chat/KoBaseMessageCell.h"
#include "classroom/topbar/KoClassRoomNaviView.h"

#include "classroom/ChannelChunkReassembler.h"
#include "classroom/ClassRoomBoardSwitcher.h"
#include "whiteboard/KQBlankBoardStatus.h"
#include "whiteboard/KQCommentPath.h"
#include "ui/AttributedString.h"
#include "ui/KoBaseButton.h"
#include "ui/KoLabel.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QLineEdit>
#include <QTest>
#include <QLabel>
#include <QThread>

using ClassRoomController = ClassRoomFixture;

TEST_F(ClassRoomController, JoiningTheCommandChannelJoinsTheMediaOnceWithTheLessonsValues)
{
    KQLivingClassRoom *classRoom = openJoinedClassRoom();
    EXPECT_EQ(m_engine.callNames(),
              (QStringList{"setParameters", "setChannelProfile", "setVideoProfile", "setVideoSource",
                           "setLocalVideoMirrorMode",
                           "enableVideo", "setupLocalVideo", "enableLocalVideo", "startPreview", "startPreview",
                           "joinChannelByToken"}));
    EXPECT_EQ(QJsonDocument::fromJson(m_engine.lastArguments("setParameters").value(0).toString().toUtf8()).object(),
              (QJsonObject{{"rtc.log_filter", 32783}}));
    EXPECT_EQ(m_engine.lastArguments("setVideoProfile"), (QVariantList{20, true}));
    EXPECT_EQ(m_engine.lastArguments("setLocalVideoMirrorMode"), QVariantList{2});
    EXPECT_NE(m_engine.videoSource(), nullptr);
    const QVariantList join = m_engine.lastArguments("joinChannelByToken");
    EXPECT_EQ(join.value(0).toString(), "media-key");
    EXPECT_EQ(join.value(1).toString(), "media-1");
    EXPECT_EQ(join.value(3).toULongLong(), kStudent.toULongLong());
    EXPECT_EQ(m_engine.localCanvas()->uid(), 0u);
    EXPECT_EQ(classRoom->classRoomNaviView()->subjectL()->text(), QStringLiteral("三年级-数学"));

    // The channel reports being joined again: the media is not joined twice.
    AgoraAPI::getInstanceWithoutMedia(appId())->channelJoin(kChannel);
    QTest::qWait(100);
    EXPECT_EQ(engineCalls("joinChannelByToken"), 1);
    EXPECT_EQ(ClassRoomViews::stripText(classRoom->videosAreaV(), KoVideosAreaV::kStudent), QStringLiteral("学生：小明（在线）"));
    EXPECT_FALSE(ClassRoomViews::stripShowsDevices(classRoom->videosAreaV(), KoVideosAreaV::kStudent));
}

TEST_F(ClassRoomController, TheTeachersCommandsReachTheirHandlers)
{
    KQLivingClassRoom *classRoom = openJoinedClassRoom();
    using namespace ChannelCommands;
    teacherSends(envelope(kLessonStart, QStringLiteral(R"({"role":"0","time":0,"uid":"100001"})")));
    teacherSends(envelope(kGrantPen, QString()));
    // The notice stays a second: looked for as soon as it can show.
    EXPECT_TRUE(waitUntil([&] { return toastTexts(classRoom->view()) == QStringList{"主讲开启授权"}; }));
    teacherSends(chat(QStringLiteral("同学好"), 0).replace(R"(\"role\":1)", R"(\"role\":0)"));
    const QString longLine(9000, u'长');
    for (const QString &piece : ChannelChunkPlanner::plan(
             chat(longLine, 0).replace(R"(\"role\":1)", R"(\"role\":0)"), 0))
        teacherSends(piece);
    // A shape for the board, then the board cleared.
    KQBlankCommentView *canvas = classRoom->coursewareArea()->blankBoardView();
    const QString stroke = R"j({"drawMode":"01","color":"(255,0,0)","lineWidth":4,"points":"10,10,0|60,60,0|"})j";
    teacherSends(envelope(QStringLiteral("01"), stroke));
    ASSERT_TRUE(waitUntil([&] { return canvas->shapeModels().size() == 1; }));
    teacherSends(clearBoard(0));
    KoVideosAreaV *videos = classRoom->videosAreaV();
    ASSERT_TRUE(waitUntil([&] { return canvas->shapeModels().isEmpty(); }));
    EXPECT_EQ(m_room.broadcastAgoraUid(), kTeacher.toULongLong());
    EXPECT_EQ(m_room.currentAnchorName(), QStringLiteral("王老师"));
    EXPECT_TRUE(m_room.hasStartDate());
    EXPECT_TRUE(m_pen.authDraw());
    EXPECT_TRUE(ClassRoomViews::toolsEnabled(classRoom->toolBarAreaView()));
    EXPECT_TRUE(canvas->userInteractionEnabled());
    // Laid out on the chat's own thread: shown once it is done.
    EXPECT_TRUE(waitUntil([&] { return ClassRoomViews::chatLines(videos) == QStringList{"老师：同学好", "老师：" + longLine}; }));
    // A picture of the classroom at 1440 x 900, kept beside the build for a look.
    m_engine.fireFirstRemoteVideoDecoded(kTeacher.toULongLong(), QSize(640, 480));
    classRoom->view()->show();
    QTest::qWait(50);
    classRoom->view()->grab().save(QStringLiteral(VANTIKO_BINARY_DIR "/classroom-1440x900.png"));

    teacherSends(envelope(kWithdrawPen, QString()));
    ASSERT_TRUE(waitUntil([&] { return !m_pen.authDraw(); }));
    EXPECT_FALSE(ClassRoomViews::toolsEnabled(classRoom->toolBarAreaView()));
}

TEST_F(ClassRoomController, TheStudentsCommandsReachTheTeacherWholeOrInPieces)
{
    KQLivingClassRoom *classRoom = openJoinedClassRoom();
    teacher();
    const QString line(6000, u'汉');
    ClassRoomViews::sendChatLine(classRoom->videosAreaV(), line);
    EXPECT_EQ(ClassRoomViews::chatLines(classRoom->videosAreaV()), QStringList{"我：" + line});
    // No anchor yet: a shape is not sent, a clearing is.
    classRoom->blankCommentViewDrawShapeJson(QStringLiteral("shape-without-anchor"));
    classRoom->clearBlankBoardCommand();

    ChannelChunkReassembler reassembler;
    std::optional<QString> whole;
    const QString prefix = QStringLiteral("channel:%1:%2:").arg(kChannel, kStudent);
    ASSERT_TRUE(waitUntil([&] {
        return teacherEvents().events().filter(prefix).size() >= 3;
    }));
    const QStringList received = teacherEvents().events().filter(prefix);
    ASSERT_EQ(received.size(), 3); // two pieces, then the clearing
    for (const QString &event : received.mid(0, 2)) {
        const QJsonObject envelope = *ChannelCommands::parseObject(event.mid(prefix.size()));
        ASSERT_EQ(envelope.value("methodtype").toString(), "28");
        whole = reassembler.mergeCmdMSG(envelope.value("methodparam").toString(), kStudent);
    }
    ASSERT_TRUE(whole);
    EXPECT_EQ(ChannelCommands::chatLine(ChannelCommands::parseObject(*whole)->value("methodparam").toString())->msg,
              line);
    EXPECT_EQ(ChannelCommands::parseObject(received.at(2).mid(prefix.size()))->value("methodtype").toString(), "08");
    EXPECT_EQ(teacherEvents().events().filter("shape-without-anchor").size(), 0);
}

TEST_F(ClassRoomController, VideoTilesFollowTheEngine)
{
    KQLivingClassRoom *classRoom = openJoinedClassRoom();
    KoVideosAreaV *videos = classRoom->videosAreaV();
    m_engine.fireFirstLocalVideoFrame(QSize(640, 480));
    m_engine.fireFirstRemoteVideoDecoded(kTeacher.toULongLong(), QSize(640, 480));
    m_engine.fireFirstRemoteVideoDecoded(300001, QSize(640, 480));
    m_engine.fireNetworkQuality(7, 1, 5);
    ASSERT_TRUE(waitUntil([&] { return classRoom->videoSessionCount() == 3; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(classRoom->fetchSessionOfUid(0)->hostingView()->parentWidget(), videos->localVideoContainer());
    EXPECT_EQ(videos->remoteVideoContainer()
                  ->findChildren<QWidget *>(QRegularExpression("^videoSession"), Qt::FindDirectChildrenOnly)
                  .size(),
              2);
    EXPECT_EQ(m_engine.remoteCanvas(300001)->uid(), 300001u);
    EXPECT_EQ(classRoom->classRoomNaviView()->quality(), 7u); // another user's quality: none yet

    m_engine.fireNetworkQuality(0, 1, 3);
    m_engine.fireDidVideoMuted(true, kTeacher.toULongLong());
    m_engine.fireDidOffline(300001, AgoraUserOfflineReasonQuit);
    ASSERT_TRUE(waitUntil([&] { return classRoom->videoSessionCount() == 2; }));
    EXPECT_EQ(classRoom->classRoomNaviView()->qualityImageName(), QStringLiteral("network_3"));
    EXPECT_TRUE(classRoom->fetchSessionOfUid(kTeacher.toULongLong())->isVideoMuted());
    EXPECT_TRUE(classRoom->fetchSessionOfUid(kTeacher.toULongLong())->hostingView()->isHidden());
}

TEST_F(ClassRoomController, TeacherPresenceFollowsTheChannel)
{
    teacher();
    KQLivingClassRoom *classRoom = openJoinedClassRoom();
    KoVideosAreaV *videos = classRoom->videosAreaV();
    // Present but not yet the anchor: shown offline, without a name.
    ASSERT_TRUE(waitUntil([&] { return m_room.isTeacherInClassRoom(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(ClassRoomViews::stripText(videos, 0), QStringLiteral("老师："));
    using namespace ChannelCommands;
    teacherSends(envelope(kLessonStart, QStringLiteral(R"({"role":"0","time":0,"uid":"100001"})")));
    ASSERT_TRUE(waitUntil([&] { return ClassRoomViews::stripText(videos, 0) == QStringLiteral("老师：王老师（在线）"); }));
    m_teacherApi->channelLeave(kChannel);
    ASSERT_TRUE(waitUntil([&] { return !ClassRoomViews::stripText(videos, 0).endsWith(QStringLiteral("（在线）")); }));
    EXPECT_FALSE(m_room.isTeacherInClassRoom());
}

// ---- Reconnecting

struct ReconnectCase
{
    const char *name;
    bool lostAfterJoin; // 102 after being in the lesson, else 201 at the login
    int answer;         // the dialog's ending: 1 its button, 0 its close button
};

class ReconnectTable : public ClassRoomFixture, public testing::WithParamInterface<ReconnectCase>
{
};

// The notice's button logs in again; closing it (Escape, the title bar)
// logs in nothing and leaves the student free to leave.
TEST_P(ReconnectTable, TheNoticesButtonLogsInAgainAndItsCloseDoesNot)
{
    const ReconnectCase &c = GetParam();
    useUnreachableLoginBudget();
    if (c.lostAfterJoin) {
        openJoinedClassRoom();
        m_server.setReachable(false);
        m_server.drop(kStudent);
    } else {
        m_server.setReachable(false);
        makeClassRoom()->view();
    }
    ASSERT_TRUE(waitUntil([&] { return openDialogs().size() == 1; }, 10000));
    KoTipsViewController *dialog = openDialogs().first();
    EXPECT_EQ(dialog->tipTitleL()->text(), QStringLiteral("网络错误"));
    EXPECT_EQ(dialog->infoTextL()->text(), QStringLiteral("无法连接网络，请检查网络"));
    ASSERT_EQ(dialog->buttons().size(), 1);
    EXPECT_EQ(dialog->buttons().first()->attributedTitle().value_or(AttributedString()).text, QStringLiteral("再试一次"));
    m_server.setReachable(true);
    if (c.answer == 0) {
        dialog->closeWindowAction();
        QTest::qWait(1000); // a login would connect at once
        EXPECT_EQ(m_server.hub().connectionOf(kStudent), 0u);
        EXPECT_TRUE(openDialogs().isEmpty());
        m_classRoom->classRoomNaviView()->leaveButton()->click();
        EXPECT_EQ(m_leaves, 1);
        return;
    }
    dialog->btnClick(dialog->buttons().first());
    ASSERT_TRUE(waitUntil([&] { return m_server.hub().members(kChannel).contains(kStudent); }));
    EXPECT_TRUE(waitUntil([&] { return m_engine.isJoined(); }));
    EXPECT_EQ(engineCalls("joinChannelByToken"), 1);
}

INSTANTIATE_TEST_SUITE_P(Endings, ReconnectTable,
                         testing::Values(ReconnectCase{"loginFailedButton", false, 1},
                                         ReconnectCase{"loginFailedClose", false, 0},
                                         ReconnectCase{"connectionLostButton", true, 1},
                                         ReconnectCase{"connectionLostClose", true, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ClassRoomController, ALongCommandCutByALostSessionCostsNoLaterOne)
{
    using namespace ChannelCommands;
    const auto teacherLine = [](const QString &text) { return chat(text, 0).replace(R"(\"role\":1)", R"(\"role\":0)"); };
    useUnreachableLoginBudget();
    teacher();
    KoVideosAreaV *videos = openJoinedClassRoom()->videosAreaV();
    // The head of a long line, then a short line that shows the head came.
    const QStringList cut = ChannelChunkPlanner::plan(teacherLine(QString(12000, u'断')), 0);
    ASSERT_GT(cut.size(), 2);
    teacherSends(cut[0]);
    teacherSends(cut[1]);
    teacherSends(teacherLine(QStringLiteral("before")));
    ASSERT_TRUE(waitUntil([&] { return ClassRoomViews::chatLines(videos).contains(QStringLiteral("老师：before")); }));
    // The session is lost, with the rest of the line; the student logs in again.
    m_server.setReachable(false);
    m_server.drop(kStudent);
    ASSERT_TRUE(waitUntil([&] { return openDialogs().size() == 1; }, 10000));
    const auto online = [&] { return ClassRoomViews::stripText(videos, KoVideosAreaV::kStudent).endsWith(QStringLiteral("（在线）")); };
    ASSERT_TRUE(waitUntil([&] { return !online(); }));
    m_server.setReachable(true);
    openDialogs().first()->btnClick(openDialogs().first()->buttons().first());
    ASSERT_TRUE(waitUntil(online)); // the channel joined again
    const QString after(9000, u'后');
    for (const QString &piece : ChannelChunkPlanner::plan(teacherLine(after), 0))
        teacherSends(piece);
    EXPECT_TRUE(waitUntil([&] { return ClassRoomViews::chatLines(videos).contains(QStringLiteral("老师：") + after); }));
    EXPECT_EQ(ClassRoomViews::chatLines(videos).size(), 2) << ClassRoomViews::chatLines(videos).join("|").left(300).toStdString();
}

// A key refused at the first login (it expired before the lesson) leaves
// the student without signaling: the notice's button logs in with the key of
// a fresh room answer, never with the refused one again.
TEST_F(ClassRoomController, ARefusedFirstLoginIsTriedAgainWithAFreshKey)
{
    m_course.courseUuid = QStringLiteral("course-1");
    m_api.setReplyFor(QStringLiteral("/client/course/iosGetCourseRoom"),
                      R"({"hasError":0,"data":{"signalingKey":"fresh-key"}})");
    m_refusedToken = m_info.signalingKey;
    makeClassRoom()->view();
    ASSERT_TRUE(waitUntil([&] { return openDialogs().size() == 1; }, 10000));
    EXPECT_EQ(openDialogs().first()->infoTextL()->text(), QStringLiteral("无法连接网络，请检查网络"));
    openDialogs().first()->btnClick(openDialogs().first()->buttons().first());
    EXPECT_TRUE(waitUntil([&] { return m_server.hub().members(kChannel).contains(kStudent); }));
    EXPECT_TRUE(waitUntil([&] { return m_engine.isJoined(); }));
    EXPECT_TRUE(openDialogs().isEmpty());
    EXPECT_EQ(m_classRoom->livingClassInfo().signalingKey, QStringLiteral("fresh-key"));
}

// The key expired during an outage: the notice of the lost connection tries
// the stored key, and its refusal fetches a fresh key at once, so the student
// clicks "再试一次" once and no second notice shows.
TEST_F(ClassRoomController, AKeyThatExpiredDuringAnOutageIsRenewedAfterTheNoticesOwnRetry)
{
    m_course.courseUuid = QStringLiteral("course-1");
    m_api.setReplyFor(QStringLiteral("/client/course/iosGetCourseRoom"),
                      R"({"hasError":0,"data":{"signalingKey":"fresh-key"}})");
    useUnreachableLoginBudget();
    KoVideosAreaV *videos = openJoinedClassRoom()->videosAreaV();
    const auto online = [&] { return ClassRoomViews::stripText(videos, KoVideosAreaV::kStudent).endsWith(QStringLiteral("（在线）")); };
    m_server.setReachable(false);
    ASSERT_TRUE(m_server.drop(kStudent));
    ASSERT_TRUE(waitUntil([&] { return openDialogs().size() == 1; }, 10000));
    ASSERT_TRUE(waitUntil([&] { return !online(); }));
    m_refusedToken = m_info.signalingKey;
    m_server.setReachable(true);
    openDialogs().first()->btnClick(openDialogs().first()->buttons().first());
    ASSERT_TRUE(waitUntil([&] { return online() || !openDialogs().isEmpty(); }));
    EXPECT_TRUE(openDialogs().isEmpty()) << "a second notice asks the student again";
    EXPECT_TRUE(online());
    EXPECT_EQ(m_classRoom->livingClassInfo().signalingKey, QStringLiteral("fresh-key"));
}

// ---- Delivery across an outage longer than the retries

namespace {

// Whether the chat line shows the mark of that colour (the red one of a line
// not delivered, the amber one of a line that may not have arrived), read
// from the row's pixels.
bool showsMark(const KoVideosAreaV *videos, const QString &text, const QColor &color)
{
    for (KoBaseMessageCell *cell : videos->chatAreaV()->cells()) {
        if (cell->messageModel().msg() != text)
            continue;
        const QImage picture = cell->grab().toImage();
        const QRectF mark = cell->undeliveredMarkRect(); // its left part: the middle holds a white "!" or "?"
        const QColor seen = picture.pixelColor(QPointF(mark.left() + 4, mark.center().y()).toPoint());
        return qAbs(seen.red() - color.red()) < 30 && qAbs(seen.green() - color.green()) < 30
               && qAbs(seen.blue() - color.blue()) < 30;
    }
    return false;
}

bool showsUndeliveredMark(const KoVideosAreaV *videos, const QString &text)
{
    return showsMark(videos, text, KoBaseMessageCell::kUndeliveredColor);
}

} // namespace

// The connection is lost and the retries run out (the notice shows) while
// the service still keeps the session: the notice's button resumes it, and
// the lines both sides wrote meanwhile arrive once, in order.
TEST_F(ClassRoomController, LinesWrittenDuringAnOutagePastTheRetriesArriveOnceAfterTheNoticesButton)
{
    useUnreachableLoginBudget(); // retries over 3 s; the client keeps the session 6 s
    KQLivingClassRoom *classRoom = openJoinedClassRoom();
    KoVideosAreaV *videos = classRoom->videosAreaV();
    teacher();
    m_server.setReachable(false);
    ASSERT_TRUE(m_server.drop(kStudent));
    for (const char *line : {"老师一", "老师二"})
        teacherSends(ChannelCommands::envelope(
            ChannelCommands::kChat, QStringLiteral(R"({"msg":"%1","role":0,"time":0})").arg(QString::fromUtf8(line))));
    ClassRoomViews::sendChatLine(videos, QStringLiteral("学生一"));
    ASSERT_TRUE(waitUntil([&] { return openDialogs().size() == 1; }, 10000));
    ClassRoomViews::sendChatLine(videos, QStringLiteral("学生二"));
    m_server.setReachable(true);
    openDialogs().first()->btnClick(openDialogs().first()->buttons().first());
    const QString from = QStringLiteral("channel:%1:%2:").arg(kChannel, kStudent);
    ASSERT_TRUE(waitUntil([&] { return teacherEvents().events().filter(from).size() >= 2; }));
    ASSERT_TRUE(waitUntil([&] { return ClassRoomViews::chatLines(videos).size() >= 4; }));
    QTest::qWait(200); // a line delivered twice would show now
    QStringList got;
    for (const QString &event : teacherEvents().events().filter(from))
        got << QJsonDocument::fromJson(QJsonDocument::fromJson(event.mid(from.size()).toUtf8())
                                           .object().value("methodparam").toString().toUtf8())
                   .object().value("msg").toString();
    EXPECT_EQ(got, (QStringList{"学生一", "学生二"}));
    EXPECT_EQ(ClassRoomViews::chatLines(videos), (QStringList{"我：学生一", "我：学生二", "老师：老师一", "老师：老师二"}));
    EXPECT_FALSE(showsUndeliveredMark(videos, QStringLiteral("学生一")));
    EXPECT_FALSE(showsUndeliveredMark(videos, QStringLiteral("学生二")));
    EXPECT_TRUE(waitUntil([&] { return m_server.hub().members(kChannel).contains(kStudent); }));
}

// Past the time the service keeps the session, what the student wrote is
// marked as not delivered; a line that went out is not.
TEST_F(ClassRoomController, ALineTheClientGivesUpShowsAsNotDelivered)
{
    useUnreachableLoginBudget();
    KQLivingClassRoom *classRoom = openJoinedClassRoom();
    KoVideosAreaV *videos = classRoom->videosAreaV();
    teacher();
    ClassRoomViews::sendChatLine(videos, QStringLiteral("送到了"));
    ASSERT_TRUE(waitUntil([&] {
        return !teacherEvents().events().filter(QStringLiteral("channel:%1:%2:").arg(kChannel, kStudent)).isEmpty();
    }));
    m_server.setReachable(false);
    ASSERT_TRUE(m_server.drop(kStudent));
    ClassRoomViews::sendChatLine(videos, QStringLiteral("没送到"));
    ASSERT_TRUE(waitUntil([&] { return openDialogs().size() == 1; }, 10000));
    EXPECT_FALSE(showsUndeliveredMark(videos, QStringLiteral("没送到"))); // still resumable
    EXPECT_TRUE(waitUntil([&] { return showsUndeliveredMark(videos, QStringLiteral("没送到")); }, 20000));
    EXPECT_FALSE(showsUndeliveredMark(videos, QStringLiteral("送到了")));
    EXPECT_EQ(ClassRoomViews::chatLines(videos), (QStringList{"我：送到了", "我：没送到"}));
}

namespace {

// The path from the service to the student held, the other way open: what
// the student sends arrives, what the service sends is lost, and the
// student's client takes the connection for dead shortly after the first
// frame lost, as its pings would.
class ServiceToStudentHold
{
public:
    SignalingTransportFactory wrap(SignalingTransportFactory inner)
    {
        return [this, inner = std::move(inner)] { return std::make_unique<Transport>(inner(), m_holding); };
    }
    void hold() { m_holding = true; }

private:
    class Transport : public SignalingTransport
    {
    public:
        Transport(std::unique_ptr<SignalingTransport> inner, const std::atomic_bool &holding)
            : m_inner(std::move(inner))
            , m_holding(holding)
        {
            connect(m_inner.get(), &SignalingTransport::opened, this, &SignalingTransport::opened);
            connect(m_inner.get(), &SignalingTransport::textReceived, this, [this](const QByteArray &frame) {
                if (!m_holding)
                    emit textReceived(frame);
                else if (!m_deadPeer.isActive())
                    m_deadPeer.start();
            });
            connect(m_inner.get(), &SignalingTransport::closed, this, &SignalingTransport::closed);
            m_deadPeer.setSingleShot(true);
            m_deadPeer.setInterval(300);
            m_deadPeer.callOnTimeout(this, &SignalingTransport::closed);
        }
        void open() override { m_inner->open(); }
        void sendText(const QByteArray &frame) override { m_inner->sendText(frame); }
        void close() override
        {
            m_inner.release()->close();
            deleteLater();
        }

    private:
        std::unique_ptr<SignalingTransport> m_inner;
        const std::atomic_bool &m_holding;
        QTimer m_deadPeer{this};
    };

    std::atomic_bool m_holding = false;
};

} // namespace

// The service had the line, but its acknowledgement never came back before
// the session was given up: the line may have arrived, and it is not marked
// lost; a line written after the loss, which the service cannot have had, is.
TEST_F(ClassRoomController, ALineTheServiceHadBeforeAOneWayOutageIsNotMarkedLost)
{
    ServiceToStudentHold path;
    AgoraAPI::setSharedInstanceForTesting(
        std::make_unique<AgoraAPI>(appId(), path.wrap(m_server.transportFactory()), kUnreachableSecondMs));
    KoVideosAreaV *videos = openJoinedClassRoom()->videosAreaV();
    teacher();
    path.hold();
    ClassRoomViews::sendChatLine(videos, QStringLiteral("送到了"));
    ASSERT_TRUE(waitUntil([&] {
        return !teacherEvents().events().filter(QStringLiteral("channel:%1:%2:").arg(kChannel, kStudent)).isEmpty();
    }));
    ASSERT_TRUE(waitUntil([&] { return openDialogs().size() == 1; }, 10000));
    ClassRoomViews::sendChatLine(videos, QStringLiteral("没送到"));
    ASSERT_TRUE(waitUntil([&] { return showsUndeliveredMark(videos, QStringLiteral("没送到")); }, 20000));
    EXPECT_FALSE(showsUndeliveredMark(videos, QStringLiteral("送到了")));
}

namespace {

// Both paths between the student and the service held: nothing the student
// sends arrives and nothing comes back, and the student's client takes the
// connection for dead some time later, as its pings would.
class BothWaysHold
{
public:
    explicit BothWaysHold(int deadAfterMs) : m_deadAfterMs(deadAfterMs) {}
    SignalingTransportFactory wrap(SignalingTransportFactory inner)
    {
        return [this, inner = std::move(inner)] { return std::make_unique<Transport>(inner(), *this); };
    }
    void hold() { m_holding = true; }
    // Whether the service has acknowledged every numbered frame the student
    // had sent: until then a line the teacher already has may still show as
    // one that may not have arrived, since the student cannot know better.
    bool studentsFramesAcknowledged() const { return m_acknowledged >= m_sent; }

private:
    // The frame's number at the key, or -1.
    static qint64 numberAt(const QByteArray &frame, QLatin1StringView key)
    {
        const QJsonValue value = QJsonDocument::fromJson(frame).object().value(key);
        return value.isDouble() ? value.toInteger() : -1;
    }

    class Transport : public SignalingTransport
    {
    public:
        Transport(std::unique_ptr<SignalingTransport> inner, BothWaysHold &hold)
            : m_inner(std::move(inner))
            , m_hold(hold)
        {
            connect(m_inner.get(), &SignalingTransport::opened, this, &SignalingTransport::opened);
            connect(m_inner.get(), &SignalingTransport::textReceived, this, [this](const QByteArray &frame) {
                if (held())
                    return;
                m_hold.m_acknowledged = std::max(m_hold.m_acknowledged.load(), numberAt(frame, QLatin1StringView("ack")));
                emit textReceived(frame);
            });
            connect(m_inner.get(), &SignalingTransport::closed, this, &SignalingTransport::closed);
            m_deadPeer.setSingleShot(true);
            m_deadPeer.setInterval(m_hold.m_deadAfterMs);
            m_deadPeer.callOnTimeout(this, &SignalingTransport::closed);
        }
        void open() override { m_inner->open(); }
        void sendText(const QByteArray &frame) override
        {
            if (held())
                return;
            m_hold.m_sent = std::max(m_hold.m_sent.load(), numberAt(frame, QLatin1StringView("n")));
            m_inner->sendText(frame);
        }
        void close() override
        {
            m_inner.release()->close();
            deleteLater();
        }

    private:
        // Once held, the connection is found dead after the while.
        bool held()
        {
            if (m_hold.m_holding && !m_deadPeer.isActive() && !m_foundDead) {
                m_foundDead = true;
                m_deadPeer.start();
            }
            return m_hold.m_holding;
        }

        std::unique_ptr<SignalingTransport> m_inner;
        BothWaysHold &m_hold;
        QTimer m_deadPeer{this};
        bool m_foundDead = false;
    };

    const int m_deadAfterMs;
    std::atomic_bool m_holding = false;
    std::atomic<qint64> m_sent = -1;
    std::atomic<qint64> m_acknowledged = -1;
};

} // namespace

// Both directions held for what is 70 s at the client's pace (seconds of
// 100 ms here): the line typed 2 s in went out on the dead connection and was
// never acknowledged, so it shows that it may not have arrived; the line
// typed 20 s in, after the connection was found dead, never went out and
// shows as not delivered. Neither looks delivered.
TEST_F(ClassRoomController, LinesTypedDuringAnOutageOfBothDirectionsShowWhatBecameOfThem)
{
    BothWaysHold path(800); // found dead 8 s in
    AgoraAPI::setSharedInstanceForTesting(
        std::make_unique<AgoraAPI>(appId(), path.wrap(m_server.transportFactory()), kUnreachableSecondMs));
    KoVideosAreaV *videos = openJoinedClassRoom()->videosAreaV();
    teacher();
    const QString from = QStringLiteral("channel:%1:%2:").arg(kChannel, kStudent);
    ClassRoomViews::sendChatLine(videos, QStringLiteral("送到了"));
    ASSERT_TRUE(waitUntil([&] { return !teacherEvents().events().filter(from).isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return path.studentsFramesAcknowledged(); }));

    path.hold();
    m_server.setReachable(false);
    QTest::qWait(200);
    ClassRoomViews::sendChatLine(videos, QStringLiteral("两秒时"));
    QTest::qWait(1800);
    ClassRoomViews::sendChatLine(videos, QStringLiteral("二十秒时"));
    const QColor amber = KoBaseMessageCell::kUnconfirmedColor;
    EXPECT_TRUE(waitUntil([&] { return showsUndeliveredMark(videos, QStringLiteral("二十秒时")); }, 20000));
    EXPECT_TRUE(waitUntil([&] { return showsMark(videos, QStringLiteral("两秒时"), amber); }, 5000));
    EXPECT_FALSE(showsUndeliveredMark(videos, QStringLiteral("两秒时")));
    EXPECT_FALSE(showsMark(videos, QStringLiteral("二十秒时"), amber));
    EXPECT_FALSE(showsUndeliveredMark(videos, QStringLiteral("送到了")));
    EXPECT_FALSE(showsMark(videos, QStringLiteral("送到了"), amber));
    EXPECT_EQ(teacherEvents().events().filter(from).size(), 1);
}

TEST_F(ClassRoomController, AReconnectAnswerAfterTheCloseLogsInNothing)
{
    useUnreachableLoginBudget();
    m_server.setReachable(false);
    KQLivingClassRoom *classRoom = makeClassRoom();
    classRoom->view();
    ASSERT_TRUE(waitUntil([&] { return openDialogs().size() == 1; }, 10000));
    KoTipsViewController *dialog = openDialogs().first();
    classRoom->closeClassRoom();
    m_server.setReachable(true);
    if (!openDialogs().isEmpty())
        dialog->btnClick(dialog->buttons().first());
    QTest::qWait(200);
    EXPECT_EQ(m_server.hub().connectionOf(kStudent), 0u);
    EXPECT_EQ(m_leaves, 1);
}

TEST_F(ClassRoomController, MessagesDuringAndAfterTheCloseTouchNothingFreed)
{
    KQLivingClassRoom *classRoom = openJoinedClassRoom();
    teacher();
    using namespace ChannelCommands;
    const QStringList commands{envelope(kGrantPen, QString()), chat(QStringLiteral("在吗"), 0),
                               envelope(kLessonStart, QStringLiteral(R"({"role":0,"uid":"100001"})")),
                               clearBoard(0)};
    for (int i = 0; i < 200; ++i)
        teacherSends(commands.at(i % commands.size()));
    QTest::qWait(5);
    classRoom->closeClassRoom();
    for (int i = 0; i < 50; ++i)
        teacherSends(commands.at(i % commands.size()));
    delete classRoom;
    for (int i = 0; i < 50; ++i)
        teacherSends(commands.at(i % commands.size()));
    EXPECT_TRUE(waitUntil([&] { return m_server.hub().connectionOf(kStudent) == 0u; }));
    EXPECT_EQ(m_leaves, 1);
}

// ---- Arrivals after the close

// The signaling service on a thread of its own answers the join while the
// main thread is busy; the student leaves before the main thread gets to the
// report. The engine is never touched: the camera stays off and the process's
// engine stays free for the next lesson.
TEST_F(ClassRoomController, AJoinReportQueuedBeforeTheCloseStartsNoMedia)
{
    std::atomic_bool joinAsked{false};
    std::atomic_bool mainBusy{false};
    QThread serverThread;
    serverThread.start();
    auto *server = new InMemorySignalingServer(
        {[](const SignalingHub::LoginRequest &) { return true; },
         [&](const QString &, const QString &) {
             joinAsked = true;
             QDeadlineTimer ceiling(30000);
             while (!mainBusy && !ceiling.hasExpired())
                 QThread::msleep(1);
             return true;
         }});
    server->moveToThread(&serverThread);
    AgoraAPI::setSharedInstanceForTesting(
        std::make_unique<AgoraAPI>(appId(), server->transportFactory(), kSecondMs));

    KQLivingClassRoom *classRoom = makeClassRoom();
    classRoom->view();
    ASSERT_TRUE(waitUntil([&] { return joinAsked.load(); }, 30000));
    mainBusy = true;
    QThread::msleep(800); // the join report waits in the main queue
    classRoom->closeClassRoom();
    QTest::qWait(300);
    EXPECT_TRUE(m_engine.callNames().isEmpty()) << m_engine.callNames().join(u',').toStdString();
    EXPECT_FALSE(m_engine.isJoined());
    EXPECT_FALSE(m_engine.isPreviewing());
    EXPECT_EQ(m_engine.videoSource(), nullptr);
    EXPECT_EQ(classRoom->lifecycle().lesson(), LessonLifecycle::Lesson::Left);
    EXPECT_EQ(classRoom->lifecycle().media(), LessonLifecycle::Media::Left);

    delete classRoom;
    AgoraAPI::setSharedInstanceForTesting(nullptr);
    QMetaObject::invokeMethod(server, [server] { delete server; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
}

// ---- Order of the commands

// Two quick board switches with room states of many pieces each, round after
// round: the teacher gets each whole, in the order they were made.
TEST_F(ClassRoomController, QuickBoardSwitchesReachTheTeacherWholeAndInOrder)
{
    KQLivingClassRoom *classRoom = openJoinedClassRoom();
    teacher();
    const auto boardWithStroke = [](int offset) {
        QString points;
        for (int i = 0; i < 5000; ++i)
            points += QStringLiteral("%1,%2,0|").arg(offset + i).arg(i);
        auto stroke = KQBaseShape::selfDrawShape<KQCommentPath>();
        stroke->setDrawMode(QStringLiteral("01"));
        stroke->setColor(QStringLiteral("(255,0,0)"));
        stroke->setLineWidth(3);
        stroke->setPoints(points);
        stroke->liveShapeInfo(1.0);
        auto board = std::make_shared<KQBlankBoardStatus>();
        board->setShapeModels({stroke});
        return board;
    };
    const auto first = boardWithStroke(1000);
    const auto second = boardWithStroke(2000);
    ASSERT_GE(first->currentBlankBoardInfoJson().size(), 55000);
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round) {
        classRoom->boardSwitcher().updataClassRoomInfoWithBlankBoard(first);
        classRoom->boardSwitcher().updataClassRoomInfoWithBlankBoard(second);
    }

    const QString prefix = QStringLiteral("channel:%1:%2:").arg(kChannel, kStudent);
    ChannelChunkReassembler reassembler;
    QStringList wholes;
    qsizetype seen = 0;
    const auto collect = [&] {
        const QStringList received = teacherEvents().events().filter(prefix);
        for (; seen < received.size(); ++seen) {
            const QString text = received.at(seen).mid(prefix.size());
            const QJsonObject envelope = ChannelCommands::parseObject(text).value_or(QJsonObject());
            if (envelope.value("methodtype").toString() != "28") {
                wholes.append(text);
                continue;
            }
            if (const auto whole = reassembler.mergeCmdMSG(envelope.value("methodparam").toString(), kStudent))
                wholes.append(*whole);
        }
        return wholes.size() >= 2 * kRounds;
    };
    ASSERT_TRUE(waitUntil(collect, 60000)) << wholes.size();
    const QString firstDraw = first->shapeStrings();
    const QString secondDraw = second->shapeStrings();
    for (int i = 0; i < wholes.size(); ++i) {
        const QJsonObject param =
            ChannelCommands::parseObject(ChannelCommands::parseObject(wholes.at(i))->value("methodparam").toString())
                .value_or(QJsonObject());
        EXPECT_TRUE(param.value("drawData").toString() == (i % 2 == 0 ? firstDraw : secondDraw)) << "command " << i;
    }
}
