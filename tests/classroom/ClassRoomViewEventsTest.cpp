/*
 * Tests that drive the student's classroom through its views and through a teacher client on the
 * in-process signaling service, then check what reaches the teacher, the board, the media engine
 * and the toasts. Each test opens the classroom through the fixture. Tests that inspect what was
 * sent call teacher() first, directly or through teacherSends, so the teacher is logged in and in
 * the channel before the student sends. The student's commands are picked from the teacher's
 * recorded events by the prefix "channel:<channel>:<student>:". The rest of each event is parsed
 * as a JSON command whose "methodtype" names its kind. Courseware tests set the local API server's
 * reply for the image-list path before opening.
 */
#include "ClassRoomFixture.h"
#include "ClassRoomViews.h"
#include "ToastTexts.h"

#include "classroom/ChannelCommands.h"
#include "classroom/ClassRoomBoardSwitcher.h"
#include "classroom/VideoSession.h"
#include "classroom/courseware/KoAddBlankBoardHeaderView.h"
#include "classroom/courseware/KoCoursewareListView.h"
#include "foundation/Threads.h"
#include "whiteboard/KQBlankBoardStatus.h"
#include "whiteboard/KQBlankCommentView.h"
#include "whiteboard/KoCoursewareScrollView.h"

#include <QTest>

using ClassRoomViewEvents = ClassRoomFixture;

TEST_F(ClassRoomViewEvents, TheClearButtonSendsOneClearingThenEmptiesTheOwnBoard)
{
    KQLivingClassRoom *classRoom = openJoinedClassRoom();
    KQBlankCommentView *canvas = classRoom->coursewareArea()->blankBoardView();
    const QString stroke = R"j({"drawMode":"01","color":"(255,0,0)","lineWidth":4,"points":"10,10,0|60,60,0|"})j";
    // The teacher's stroke, in an "01" envelope, must reach the student's canvas first, so the
    // clear has something to empty.
    teacherSends(ChannelCommands::envelope(QStringLiteral("01"), stroke));
    ASSERT_TRUE(waitUntil([&] { return canvas->shapeModels().size() == 1; }));
    classRoom->classRoomView()->brushState(true);
    classRoom->toolBarAreaView()->buttonWithTag(KoToolBarAreaView::kClearTag)->click();
    // This is checked right after the click without waiting, so the own board must empty
    // synchronously.
    EXPECT_TRUE(canvas->shapeModels().isEmpty());
    const QString prefix = QStringLiteral("channel:%1:%2:").arg(kChannel, kStudent);
    ASSERT_TRUE(waitUntil([&] { return !teacherEvents().events().filter(prefix).isEmpty(); }));
    // A short pause after the first command arrives gives a duplicate clearing time to show up, so
    // the count of one below means exactly one clearing ("08") was sent.
    QTest::qWait(50);
    const QStringList sent = teacherEvents().events().filter(prefix);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(ChannelCommands::parseObject(sent[0].mid(prefix.size()))->value("methodtype").toString(), "08");
}

TEST_F(ClassRoomViewEvents, StrokesAreSentOnlyWhileAnAnchorIsKnownChatAlways)
{
    KQLivingClassRoom *classRoom = openJoinedClassRoom();
    // The teacher is logged in and joined before anything is sent, so any message the student
    // sends from here on is recorded.
    teacher();
    classRoom->blankCommentViewDrawShapeJson(QStringLiteral("stroke-before-anchor"));
    ClassRoomViews::sendChatLine(classRoom->videosAreaV(), QStringLiteral("chat-before-anchor"));
    // Before this mark no anchor is known: the first stroke must be held back while the chat line
    // still goes out.
    m_room.markAnchorWithUid(kTeacher.toULongLong(), KoUserAgroaInfo::kTeacherRole);
    classRoom->blankCommentViewDrawShapeJson(QStringLiteral("stroke-with-anchor"));
    // Waiting for the later stroke assumes the earlier chat and stroke have arrived by then, so
    // their counts below are final.
    ASSERT_TRUE(waitUntil([&] { return !teacherEvents().events().filter("stroke-with-anchor").isEmpty(); }));
    EXPECT_EQ(teacherEvents().events().filter("chat-before-anchor").size(), 1);
    EXPECT_TRUE(teacherEvents().events().filter("stroke-before-anchor").isEmpty());
}

TEST_F(ClassRoomViewEvents, TheTopBarsLeaveButtonClosesAtOnceWithoutAQuestion)
{
    KQLivingClassRoom *classRoom = openJoinedClassRoom();
    classRoom->classRoomNaviView()->leaveButton()->click();
    // This is checked right after the click with no event processing, so the leave must not wait
    // for any answer. The processEvents below lets a posted dialog appear before the test checks
    // that none did.
    EXPECT_TRUE(classRoom->hasLeftClassRoom());
    EXPECT_EQ(m_leaves, 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(openDialogs().isEmpty());
}

TEST_F(ClassRoomViewEvents, AChosenTabsRoomStateLeavesAsItWasWhenChosen)
{
    KQLivingClassRoom *classRoom = openJoinedClassRoom();
    teacher();
    KoCoursewareScrollView *area = classRoom->coursewareArea();
    auto board = std::make_shared<KQBlankBoardStatus>();
    board->setBoardWidth(300);
    classRoom->boardSwitcher().addBlankBoardHeaderView(nullptr, board);
    // The area shows the very status object that was chosen, compared by pointer.
    EXPECT_EQ(area->bbStatus(), board);
    // Changing the width after the choice shows that the sent command carries the width at choice
    // time, "300" as a string.
    board->setBoardWidth(111); // changed after the choice: not what was sent
    const QString prefix = QStringLiteral("channel:%1:%2:").arg(kChannel, kStudent);
    ASSERT_TRUE(waitUntil([&] { return !teacherEvents().events().filter(prefix).isEmpty(); }));
    // The first student command is a "14". Its "methodparam" is itself a JSON string, which is
    // parsed a second time below.
    const QJsonObject command = *ChannelCommands::parseObject(teacherEvents().events().filter(prefix)[0].mid(prefix.size()));
    EXPECT_EQ(command.value("methodtype").toString(), "14");
    EXPECT_EQ(ChannelCommands::parseObject(command.value("methodparam").toString())->value("boardWidth").toString(),
              "300");

    // The last tab closed: nothing is sent and no board shows.
    classRoom->boardSwitcher().addBlankBoardHeaderView(nullptr, nullptr);
    // A null board followed by the no-board call is how closing the last tab is played.
    classRoom->boardSwitcher().addBlankBoardHeaderViewHasNoBlanBoard(nullptr);
    // The chat works as a marker: if the second command to arrive is this chat, no board command
    // was sent for the closed tab.
    classRoom->chatAreaViewSendMessage(ChannelCommands::chat(QStringLiteral("after"), 0));
    ASSERT_TRUE(waitUntil([&] { return teacherEvents().events().filter(prefix).size() == 2; }));
    EXPECT_EQ(ChannelCommands::parseObject(teacherEvents().events().filter(prefix)[1].mid(prefix.size()))
                  ->value("methodtype")
                  .toString(),
              ChannelCommands::parseObject(ChannelCommands::chat(QStringLiteral("after"), 0))
                  ->value("methodtype")
                  .toString());
    EXPECT_EQ(area->bbStatus(), nullptr);
}

TEST_F(ClassRoomViewEvents, OpeningACoursewareIsRefusedWhenTheBoardsAreFullOrItIsOpen)
{
    KQLivingClassRoom *classRoom = openJoinedClassRoom();
    QWidget *view = classRoom->view();
    KoAddBlankBoardHeaderView *tabs = classRoom->classRoomView()->addBlankBoardHeaderView();
    KoCoursewareListView *list = classRoom->classRoomView()->coursewareListView();

    // The service refuses: its message shows.
    m_api.setReplyFor(QStringLiteral("/client/courseware/iosGetCoursewareImageList"),
                      R"({"hasError":1,"message":"课件不存在"})");
    // With the refusing reply, the service's own message is shown as a toast.
    classRoom->openCoursewareInfo(nullptr, KoCoursewareInfo::coursewareInfoWith("cw-1", "课件"));
    ASSERT_TRUE(waitUntil([&] { return toastTexts(view).contains("课件不存在"); }));

    m_api.setReplyFor(QStringLiteral("/client/courseware/iosGetCoursewareImageList"),
                      R"({"hasError":0,"data":[{"imageUrl":"http://127.0.0.1/p1.png","width":800,"height":600}]})");
    classRoom->openCoursewareInfo(nullptr, KoCoursewareInfo::coursewareInfoWith("cw-1", "课件"));
    // With the accepted reply, the courseware gets one section and takes one of the three board
    // slots, so two are left.
    ASSERT_TRUE(waitUntil([&] { return list->coursewraeCount() == 1; }));
    EXPECT_EQ(tabs->availableBBSCount(), 2);
    // The repeated open is checked without waiting, so the already-open refusal must come at once.
    classRoom->openCoursewareInfo(nullptr, KoCoursewareInfo::coursewareInfoWith("cw-1", "课件"));
    EXPECT_TRUE(toastTexts(view).contains("该课件已经打开"));

    // Two blank boards take the last two slots, so cw-2 is refused with the limit toast.
    tabs->addNewBlankBoard();
    tabs->addNewBlankBoard();
    classRoom->openCoursewareInfo(nullptr, KoCoursewareInfo::coursewareInfoWith("cw-2", "课件二"));
    EXPECT_TRUE(toastTexts(view).contains("白板已达3个上限"));
}

// Opens whose answers overlap: each is checked again when its pages arrive.
TEST_F(ClassRoomViewEvents, QuickOpensGiveOneSectionPerCoursewareAndNeverMoreThanThreeBoards)
{
    KQLivingClassRoom *classRoom = openJoinedClassRoom();
    QWidget *view = classRoom->view();
    KoCoursewareListView *list = classRoom->classRoomView()->coursewareListView();
    // A toast may come and go within one slow pass of the loop.
    ToastWatch toasts(view);
    m_api.setReplyFor(QStringLiteral("/client/courseware/iosGetCoursewareImageList"),
                      R"({"hasError":0,"data":[{"imageUrl":"http://127.0.0.1/p1.png","width":800,"height":600}]})");
    classRoom->openCoursewareInfo(nullptr, KoCoursewareInfo::coursewareInfoWith("cw-1", "课件"));
    // The second open is issued before the first one's pages arrive. It is still refused, and only
    // one section results.
    classRoom->openCoursewareInfo(nullptr, KoCoursewareInfo::coursewareInfoWith("cw-1", "课件"));
    ASSERT_TRUE(waitUntil([&] { return toasts.texts().contains("该课件已经打开"); }));
    EXPECT_EQ(list->coursewraeCount(), 1);

    // cw-2 and cw-3 fill the two free slots and cw-4 exceeds the limit: 1 + 2 = 3 sections and 0
    // boards left.
    for (const char *id : {"cw-2", "cw-3", "cw-4"})
        classRoom->openCoursewareInfo(nullptr, KoCoursewareInfo::coursewareInfoWith(id, "课件"));
    // On failure the collected toasts are printed.
    ASSERT_TRUE(waitUntil([&] { return toasts.texts().contains("白板已达3个上限"); })) << toasts.texts().join(u'|').toStdString();
    EXPECT_EQ(list->coursewraeCount(), 3);
    EXPECT_EQ(classRoom->classRoomView()->addBlankBoardHeaderView()->availableBBSCount(), 0);
}

TEST_F(ClassRoomViewEvents, ACoursewareAnswerAfterTheCloseIsDropped)
{
    KQLivingClassRoom *classRoom = openJoinedClassRoom();
    m_api.setReplyFor(QStringLiteral("/client/courseware/iosGetCoursewareImageList"),
                      R"({"hasError":0,"data":[{"imageUrl":"http://127.0.0.1/p1.png","width":800,"height":600}]})");
    // Counting requests first lets the wait below see the open's own request reach the server even
    // though the classroom closes at once.
    const int requestsBefore = int(m_api.requests().size());
    classRoom->openCoursewareInfo(nullptr, KoCoursewareInfo::coursewareInfoWith("cw-1", "课件"));
    classRoom->closeClassRoom();
    ASSERT_TRUE(waitUntil([&] { return m_api.requests().size() > requestsBefore; }));
    // This gives the late answer time to be handled; the list must stay empty.
    QTest::qWait(100);
    EXPECT_EQ(classRoom->classRoomView()->coursewareListView()->coursewraeCount(), 0);
}

TEST_F(ClassRoomViewEvents, TheTilesSwitchesMuteTheOwnStreamsOrTheTeachers)
{
    KQLivingClassRoom *classRoom = openJoinedClassRoom();
    // The teacher's first decoded frame gives the teacher a session, so the teacher tile's
    // switches have a stream to act on.
    m_engine.fireFirstRemoteVideoDecoded(kTeacher.toULongLong(), QSize(640, 480));
    QCoreApplication::processEvents();
    const quint64 teacherUid = kTeacher.toULongLong();
    classRoom->videoSwitch(classRoom->videosAreaV(), KoVideosAreaV::kStudent, true);
    classRoom->audioSwitch(classRoom->videosAreaV(), KoVideosAreaV::kStudent, true);
    classRoom->videoSwitch(classRoom->videosAreaV(), KoVideosAreaV::kTeacher, true);
    classRoom->audioSwitch(classRoom->videosAreaV(), KoVideosAreaV::kTeacher, false);
    // The student tile's switches reach the local mute calls with only the flag. The teacher
    // tile's switches reach the remote calls with the teacher's uid first.
    EXPECT_EQ(m_engine.lastArguments("muteLocalVideoStream"), QVariantList{true});
    EXPECT_EQ(m_engine.lastArguments("muteLocalAudioStream"), QVariantList{true});
    EXPECT_EQ(m_engine.lastArguments("muteRemoteVideoStream"), (QVariantList{teacherUid, true}));
    EXPECT_EQ(m_engine.lastArguments("muteRemoteAudioStream"), (QVariantList{teacherUid, false}));
    // The own session is looked up under uid 0.
    EXPECT_TRUE(classRoom->fetchSessionOfUid(0)->isVideoMuted());
    EXPECT_TRUE(classRoom->fetchSessionOfUid(teacherUid)->isVideoMuted());
}

TEST_F(ClassRoomViewEvents, TheStudentsMarkAndScrollReachTheTeacherFromTheBoard)
{
    KQLivingClassRoom *classRoom = openJoinedClassRoom();
    teacher();
    // With the anchor known, both the stroke and the scroll are sent.
    m_room.markAnchorWithUid(kTeacher.toULongLong(), KoUserAgroaInfo::kTeacherRole);
    classRoom->classRoomView()->brushState(true);
    QCoreApplication::processEvents();
    KoCoursewareScrollView *area = classRoom->coursewareArea();
    KQBlankCommentView *canvas = area->blankBoardView();
    // A press, two moves and a release draw one stroke. The scroll end is emitted only after it.
    QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(40, 40));
    QTest::mouseMove(canvas, QPoint(80, 60));
    QTest::mouseMove(canvas, QPoint(120, 90));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(120, 90));
    emit area->userScrollEnded(100, 400, 1200);

    const QString prefix = QStringLiteral("channel:%1:%2:").arg(kChannel, kStudent);
    auto sentCodes = [&] {
        QStringList codes;
        for (const QString &event : teacherEvents().events().filter(prefix))
            codes << ChannelCommands::parseObject(event.mid(prefix.size()))->value("methodtype").toString();
        return codes;
    };
    ASSERT_TRUE(waitUntil([&] { return sentCodes().size() == 2; })) << sentCodes().join(',').toStdString();
    // The stroke ("01") must reach the teacher before the scroll ("35").
    EXPECT_EQ(sentCodes(), (QStringList{"01", "35"}));
}
