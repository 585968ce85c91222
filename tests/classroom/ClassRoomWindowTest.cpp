/*
 * Tests of the classroom's window: the layout of its areas at two sizes, how Escape is handled,
 * how board notes are committed, and a table of the ways a lesson can be closed. The layout test
 * builds the classroom's view directly. The Escape and note test wraps the classroom in a window
 * controller. The table drives an AppDelegate that owns the main, login and classroom windows. For
 * each way out, the table checks that reload, leave, signaling logout and media leave each happen
 * once, and that a second way out tried afterwards adds nothing.
 */
#include "ClassRoomFixture.h"
#include "ClassRoomViews.h"

#include "app/AppDelegate.h"
#include "whiteboard/KQBlankCommentView.h"
#include "whiteboard/KoCoursewareScrollView.h"
#include "classroom/KoClassRoomView.h"
#include "classroom/KoClassRoomWindowController.h"
#include "classroom/courseware/KoAddBlankBoardHeaderView.h"
#include "classroom/courseware/KoCoursewareListView.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using ClassRoomWindow = ClassRoomFixture;

namespace {

// A line edit that counts the Escape presses reaching its key handler and still passes every key
// on.
class EscapeCounter : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;
    int escapes = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape)
            ++escapes;
        QLineEdit::keyPressEvent(event);
    }
};

} // namespace

TEST_F(ClassRoomWindow, AreasAtTwoScreenSizesWithListAndTabsHiddenAndDrawingOff)
{
    KQLivingClassRoom *classRoom = makeClassRoom();
    auto *root = qobject_cast<KoClassRoomView *>(classRoom->view());
    ASSERT_NE(root, nullptr);
    root->show();
    // At both sizes the top bar is 60 high across the full width, the toolbar is 80 wide on the
    // left and the video column is 300 wide on the right. The courseware fills the rest: at 1440 ×
    // 900 that is 1440 − 380 = 1060 wide and 840 high.
    for (const QSize size : {QSize(1440, 900), QSize(1280, 800)}) {
        root->resize(size);
        const int w = size.width();
        const int h = size.height();
        EXPECT_EQ(root->classRoomNaviView()->geometry(), QRect(0, 0, w, 60));
        EXPECT_EQ(root->toolBarAreaView()->geometry(), QRect(0, 60, 80, h - 60));
        EXPECT_EQ(root->videosAreaV()->geometry(), QRect(w - 300, 60, 300, h - 60));
        EXPECT_EQ(root->coursewareArea()->geometry(), QRect(80, 60, w - 380, h - 60));
    }
    // The courseware list and the tabs are hidden and also have empty geometry.
    EXPECT_TRUE(root->coursewareListView()->isHidden());
    EXPECT_TRUE(root->addBlankBoardHeaderView()->isHidden());
    EXPECT_TRUE(root->coursewareListView()->geometry().isEmpty());
    EXPECT_TRUE(root->addBlankBoardHeaderView()->geometry().isEmpty());
    EXPECT_EQ(root->videosAreaV()->remoteVideoContainer()->size(), QSize(300, 255));
    EXPECT_EQ(root->videosAreaV()->localVideoContainer()->size(), QSize(300, 255));
    // Pending events run first, so the checks below see the settled state: no drawing right, tools
    // disabled and a board that ignores input.
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_pen.authDraw());
    EXPECT_FALSE(ClassRoomViews::toolsEnabled(root->toolBarAreaView()));
    EXPECT_FALSE(root->coursewareArea()->blankBoardView()->userInteractionEnabled());
    // A lesson without times has no time left.
    EXPECT_EQ(classRoom->avaiableTimeL()->text(), QStringLiteral("00:00:00"));
}

TEST_F(ClassRoomWindow, EscapeIsSwallowedInTheClassroomOnlyAndAPressOutsideTheBoardCommitsTheNote)
{
    KQLivingClassRoom *classRoom = makeClassRoom();
    KoClassRoomWindowController *controller = KoClassRoomWindowController::classRoomWindowWith(classRoom);
    KoBaseWindow *window = controller->window();
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(window->isMovableByWindowBackground());
    QWidget *chatField = classRoom->videosAreaV()->chatAreaV()->chatToolBar()->textView();
    // A field inside the classroom and one in another window count the
    // Escape presses that reach them.
    auto *inside = new EscapeCounter(classRoom->view());
    EscapeCounter outside;
    outside.show();
    for (QWidget *target : {static_cast<QWidget *>(window), static_cast<QWidget *>(chatField),
                            static_cast<QWidget *>(inside), static_cast<QWidget *>(&outside)})
        QTest::keyClick(target, Qt::Key_Escape);
    // Escape sent to the window, the chat field and the inner field never reaches a classroom
    // field. The outside field gets its one press, and the window stays open.
    EXPECT_EQ(inside->escapes, 0);
    EXPECT_EQ(outside.escapes, 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(classRoom->hasLeftClassRoom());

    KoClassRoomView *root = classRoom->classRoomView();
    KQBlankCommentView *canvas = root->coursewareArea()->blankBoardView();
    root->brushState(true);
    // With the note pen and drawing on, a click on the canvas opens a text note.
    m_pen.setNotePen();
    // A note typed on the board stays open through a press in another window
    // and is committed by one on the toolbar or the video column.
    const auto typeNote = [&](const QString &text) {
        QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(100, 100));
        // A failure here ends only the lambda, not the test.
        ASSERT_TRUE(canvas->isEditingText());
        QTest::keyClicks(canvas->noteTextView(), text);
    };
    typeNote("ab");
    QTest::mouseClick(&outside, Qt::LeftButton);
    EXPECT_TRUE(canvas->isEditingText());
    QTest::mouseClick(root->toolBarAreaView(), Qt::LeftButton, {}, QPoint(40, 20));
    EXPECT_FALSE(canvas->isEditingText());
    typeNote("cd");
    QTest::mouseClick(root->videosAreaV(), Qt::LeftButton, {}, QPoint(150, 600));
    EXPECT_FALSE(canvas->isEditingText());
    // Each committed note becomes one shape.
    EXPECT_EQ(canvas->shapeModels().size(), 2);

    classRoom->closeClassRoom();
    controller->close();
    delete controller;
    // Cleared so the fixture's destructor deletes nothing more.
    m_classRoom = nullptr;
}

// ---- Every way out closes once

struct CloseCase
{
    const char *name;
    // Each way matches one branch of the switch in the test. loginWindowAfter says whether a new
    // login window should replace the main one.
    enum Way { LeaveButton, WindowManagerClose, SignOut, Quit, ReconnectDialogOpen, BeforeTheJoin } way;
    bool loginWindowAfter;
};

class CloseTable : public ClassRoomFixture, public testing::WithParamInterface<CloseCase>
{
};

TEST_P(CloseTable, ReloadLeaveLogoutAndMediaLeaveEachOnce)
{
    const CloseCase &c = GetParam();
    AppDelegate delegate;
    int loginWindows = 0;
    // The factory counts login windows, so the test can check that only the sign-out ways open
    // one.
    delegate.setLoginWindowFactory([&] {
        ++loginWindows;
        return create<KoBaseWindowController>(QRectF(0, 0, 300, 450));
    });
    QPointer<KoBaseWindowController> main = create<KoBaseWindowController>(QRectF(0, 0, 1069, 615));
    delegate.setMainWindowController(main);
    main->window()->close();

    // The teacher logs in before the service may go unreachable, so the teacher's events are
    // recorded in every case.
    teacher();
    if (c.way == CloseCase::BeforeTheJoin || c.way == CloseCase::ReconnectDialogOpen) {
        // For the two ways without a join, the student's client uses the short budget and the
        // service refuses connections. A reconnect dialog is then waited for up to 10 s.
        useUnreachableLoginBudget();
        m_server.setReachable(false);
    }
    KQLivingClassRoom *classRoom = makeClassRoom();
    delegate.enterClassRoomWithViewController(classRoom);
    QPointer<KoBaseWindowController> window = delegate.classRoomWindowController();
    if (c.way == CloseCase::ReconnectDialogOpen)
        ASSERT_TRUE(waitUntil([&] { return openDialogs().size() == 1; }, 10000));
    else if (c.way != CloseCase::BeforeTheJoin)
        ASSERT_TRUE(waitUntil([&] { return m_engine.isJoined(); }));
    // For joined ways, the test waits until the teacher has seen the student join, so the later
    // leave can be observed.
    if (c.way != CloseCase::BeforeTheJoin && c.way != CloseCase::ReconnectDialogOpen)
        ASSERT_TRUE(teacherEvents().waitFor("userJoined:" + kStudent));

    switch (c.way) {
    case CloseCase::LeaveButton:
        classRoom->classRoomNaviView()->leaveButton()->click();
        break;
    case CloseCase::WindowManagerClose:
        window->window()->close();
        break;
    case CloseCase::SignOut:
    case CloseCase::ReconnectDialogOpen:
        delegate.loginOut();
        break;
    case CloseCase::Quit:
    case CloseCase::BeforeTheJoin:
        delegate.applicationWillTerminate();
        break;
    }
    // The delegate drops its classroom controller first. Sending the deferred deletes then
    // destroys the window, which the QPointer shows.
    ASSERT_TRUE(waitUntil([&] { return !delegate.classRoomWindowController(); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    // The service is made reachable again, so a stray later login could succeed and would show up
    // in the checks below.
    m_server.setReachable(true);
    // A late second way out changes nothing.
    if (m_classRoom)
        m_classRoom->closeClassRoom();
    delegate.applicationWillTerminate();
    QTest::qWait(50);

    // Each step is counted once across both ways out. The media join and leave happen only when a
    // join took place, and the hub keeps no connection for the student.
    EXPECT_EQ(m_reloads, 1);
    EXPECT_EQ(m_leaves, 1);
    const bool joined = c.way != CloseCase::BeforeTheJoin && c.way != CloseCase::ReconnectDialogOpen;
    EXPECT_EQ(engineCalls("leaveChannel"), joined ? 1 : 0);
    EXPECT_EQ(m_engine.videoSource(), nullptr);
    EXPECT_EQ(engineCalls("joinChannelByToken"), joined ? 1 : 0);
    if (joined)
        EXPECT_TRUE(teacherEvents().waitFor("userLeft:" + kStudent));
    EXPECT_EQ(m_server.hub().connectionOf(kStudent), 0u);
    EXPECT_TRUE(openDialogs().isEmpty());
    EXPECT_EQ(delegate.classRoomWindowController(), nullptr);
    EXPECT_EQ(loginWindows, c.loginWindowAfter ? 1 : 0);
    // Only the sign-out ways replace the main window controller.
    if (c.loginWindowAfter)
        EXPECT_NE(delegate.mainWindowController(), main);
    else
        EXPECT_EQ(delegate.mainWindowController(), main);
}

// Each test instance is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(Ways, CloseTable,
                         testing::Values(CloseCase{"leaveButton", CloseCase::LeaveButton, false},
                                         CloseCase{"windowManagerClose", CloseCase::WindowManagerClose, false},
                                         CloseCase{"signOut", CloseCase::SignOut, true},
                                         CloseCase{"quit", CloseCase::Quit, false},
                                         CloseCase{"reconnectDialogOpen", CloseCase::ReconnectDialogOpen, true},
                                         CloseCase{"beforeTheJoin", CloseCase::BeforeTheJoin, false}),
                         [](const auto &info) { return std::string(info.param.name); });
