/*
 * Tests the right-hand video column: two video tiles over a chat area, user strips with name,
 * presence and device images, and the beauty toggle whose panel lies over the own picture. The
 * fixture installs its own KoUserAgroaInfo as the shared room info before building the column at
 * 1140,60 with size 300x840. It detaches that info only after deleting the column. The own tile
 * gets a 30 ms hide delay so tests can wait for the panel to hide. Hover is driven either directly
 * through hoverAt in tile coordinates or by real mouse moves on the window, and leaving is
 * observed through isHidePending and the panel's visibility.
 */
#include "TestSupport.h"

#include "classroom/beauty/KoFaceTitleView.h"
#include "classroom/VideoSession.h"
#include "classroom/beauty/KoFaceUnityView.h"
#include "classroom/videos/KoVideosAreaV.h"
#include "courses/KoUserAgroaInfo.h"
#include "foundation/NotificationCenter.h"

#include <QCursor>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Counts video and audio switch requests together; the device test requires that none arrive.
class RecordingVideosDelegate : public QObject, public KoVideosAreaVDelegate
{
public:
    void videoSwitch(KoVideosAreaV *, int, bool) override { ++switches; }
    void audioSwitch(KoVideosAreaV *, int, bool) override { ++switches; }
    int switches = 0;
};

class VideoColumn : public testing::Test
{
protected:
    VideoColumn()
    {
        // The room is shared before the column is built, and the destructor unsets it only after
        // deleting the column.
        KoUserAgroaInfo::setSharedForTests(&m_room);
        // The pointer starts away from the column, wherever a test left it.
        QCursor::setPos(0, 0);
        m_column = create<KoVideosAreaV>();
        m_column->setGeometry(1140, 60, 300, 840);
        m_column->setDelegate(&m_delegate);
        m_column->show();
        // A short delay keeps the waits for the panel to hide brief.
        m_column->localVideoContainer()->setHideDelay(30);
    }
    ~VideoColumn() override
    {
        delete m_column;
        KoUserAgroaInfo::setSharedForTests(nullptr);
    }

    KoVideoContainer *ownTile() const { return m_column->localVideoContainer(); }
    // The beauty toggle lives on the student strip; the teacher strip has none, as the layout test
    // checks.
    KoBaseButton *toggle() const { return m_column->stuStateView()->faceUnityButton(); }

    KoUserAgroaInfo m_room;
    KoVideosAreaV *m_column;
    RecordingVideosDelegate m_delegate;
};

} // namespace

TEST_F(VideoColumn, IsLaidOutAsTwoTilesOverTheChat)
{
    // Tiles are 255 high, stacked at 0 and 255. The chat starts at 511, leaving a 1-pixel gap, and
    // takes the remaining 840-511 = 329, with its 80-high tool bar at the bottom.
    EXPECT_EQ(m_column->remoteVideoContainer()->geometry(), QRect(0, 0, 300, 255));
    EXPECT_EQ(ownTile()->geometry(), QRect(0, 255, 300, 255));
    // The strip fills the tile's last 30 rows, 225..254; the hover cases later rely on row 225
    // being the strip's first row.
    EXPECT_EQ(ownTile()->userStateView()->geometry(), QRect(0, 225, 300, 30));
    // The video icon is centred horizontally: (300-182)/2 = 59.
    EXPECT_EQ(ownTile()->videoIcon()->geometry(), QRect(59, 81, 182, 64));
    EXPECT_EQ(m_column->chatAreaV()->geometry(), QRect(0, 511, 300, 329));
    EXPECT_EQ(m_column->chatAreaV()->strip()->height(), 30);
    EXPECT_EQ(m_column->chatAreaV()->chatToolBar()->geometry(), QRect(0, 329 - 80, 300, 80));
    const KoUserStateView *strip = m_column->stuStateView();
    // Strip buttons are 25 wide and placed from the right: audio at 270, camera at 245, and the
    // toggle at 218 after a 2-pixel gap.
    EXPECT_EQ(strip->audioBtn()->geometry(), QRect(270, 3, 25, 25));
    EXPECT_EQ(strip->cameraBtn()->geometry(), QRect(245, 3, 25, 25));
    EXPECT_EQ(strip->faceUnityButton()->geometry(), QRect(218, 3, 25, 25));
    EXPECT_EQ(m_column->tecStateView()->faceUnityButton(), nullptr);
}

TEST_F(VideoColumn, StripsShowPrefixNameAndPresence)
{
    struct Case
    {
        int user;
        QString name;
        bool online;
        QString text;
        QColor color;
    };
    // The colours expected for online and offline names.
    const QColor online(82, 186, 109);
    const QColor offline(173, 178, 190);
    // User 0 selects the teacher strip and any other value the student strip. The text is a fixed
    // prefix, then the name, then a suffix only when online; an empty name still shows the prefix.
    // The markup case, with plain-text format required, shows that names are displayed literally.
    const QList<Case> cases{
        {0, QString(), false, "老师：", offline},
        {0, QString(), true, "老师：（在线）", online},
        {0, "x", true, "老师：x（在线）", online},
        {7, "x", false, "学生：x", offline},
        {1, "<b>x</b>", true, "学生：<b>x</b>（在线）", online},
    };
    for (const Case &c : cases) {
        KoUserStateView *strip = c.user == 0 ? m_column->tecStateView() : m_column->stuStateView();
        strip->setName(c.name);
        m_column->videoViewAreaUser(c.user, c.online);
        EXPECT_EQ(strip->userNameL()->text(), c.text);
        EXPECT_EQ(strip->userNameL()->textFormat(), Qt::PlainText);
        EXPECT_EQ(strip->userNameL()->palette().color(QPalette::WindowText), c.color) << c.text.toStdString();
    }
}

TEST_F(VideoColumn, TheTeachersStripFollowsTheAnchor)
{
    KoClassAgoraUidList list;
    list.teaUser = {100001, QStringLiteral("王老师")};
    list.stuUser = {200001, QStringLiteral("小明")};
    // The shared room and the column get the same list; both names show at once, but without the
    // online suffix.
    m_room.setAgroaUidList(list);
    m_column->setAgoraUidList(list);
    EXPECT_EQ(m_column->tecStateView()->userNameL()->text(), QStringLiteral("老师：王老师"));
    EXPECT_EQ(m_column->stuStateView()->userNameL()->text(), QStringLiteral("学生：小明"));
    // Before any anchor is marked, an update reduces the teacher strip to the prefix alone.
    m_column->updateRemoteUserState();
    EXPECT_EQ(m_column->tecStateView()->userNameL()->text(), QStringLiteral("老师："));
    // Marking the teacher's uid as anchor makes the next update show the name with the online
    // suffix.
    m_room.markAnchorWithUid(100001, KoUserAgroaInfo::kTeacherRole);
    m_column->updateRemoteUserState();
    EXPECT_EQ(m_column->tecStateView()->userNameL()->text(), QStringLiteral("老师：王老师（在线）"));
}

TEST_F(VideoColumn, DeviceImagesFollowTheStateAndTheSwitchesTakeNoClicks)
{
    KoUserStateView *strip = m_column->tecStateView();
    struct Case
    {
        bool enabled;
        bool selected;
        const char *camera;
        const char *audio;
    };
    // Only enabled and not selected gives the enabled normal images; disabled, or enabled but
    // selected, gives the disabled hover images. Each image must load.
    for (const Case &c : {Case{false, false, "camera_disabled_hover", "micphone_disabled_hover"},
                          Case{true, false, "camera_enabled_normal", "micphone_enabled_normal"},
                          Case{true, true, "camera_disabled_hover", "micphone_disabled_hover"}}) {
        strip->cameraBtn()->setSelectState(c.selected);
        strip->audioBtn()->setSelectState(c.selected);
        m_column->videoViewAreaUserVideoAndAudioState(0, c.enabled);
        EXPECT_EQ(strip->cameraImageName(), c.camera);
        EXPECT_EQ(strip->audioImageName(), c.audio);
        EXPECT_FALSE(strip->cameraBtn()->image().isNull());
    }
    strip->cameraBtn()->setSelectState(false);
    strip->audioBtn()->setSelectState(false);
    m_column->videoViewAreaUserVideoAndAudioState(0, true);
    QWidget *window = m_column->window();
    // Real clicks on both device buttons must not select them, change their images or reach the
    // delegate.
    for (KoBaseButton *button : {strip->cameraBtn(), strip->audioBtn()}) {
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                          button->mapTo(window, button->rect().center()));
        EXPECT_FALSE(button->selectState());
    }
    EXPECT_EQ(strip->cameraImageName(), "camera_enabled_normal");
    EXPECT_EQ(m_delegate.switches, 0);
}

TEST_F(VideoColumn, TheToggleAnnouncesItselfAndLaysThePanelOverTheOwnPicture)
{
    QList<QVariantMap> posted;
    QObject observer;
    // Records the info map of each face-unity notification; the observer object scopes the
    // registration to this test.
    NotificationCenter::defaultCenter().addObserver(&observer, Notifications::kFaceUnitySwitch,
                                                    [&](const QVariantMap &info) { posted << info; });
    toggle()->click();
    ASSERT_EQ(posted.size(), 1);
    // The first click turns the toggle on, posts FUSwitch true and creates the panel as a child of
    // the video view area.
    EXPECT_EQ(posted[0].value("FUSwitch"), QVariant(true));
    KoFaceUnityView *panel = m_column->faceView();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->parentWidget(), m_column->videoViewArea());
    // y 352 = own tile top 255 + strip top 225 - panel height 128, so the panel's bottom meets the
    // strip's top at 480.
    EXPECT_EQ(panel->geometry(), QRect(0, 352, 300, 128));
    // A title view parented to the panel shows that the full panel was built, not a placeholder
    // widget.
    EXPECT_EQ(panel->titleView()->parentWidget(), panel); // the real panel, with its tabs
    EXPECT_TRUE(panel->isVisible());
    // The mouse is not over the picture: it hides after the delay.
    EXPECT_TRUE(ownTile()->isHidePending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isHidden(); }, kWaitTimeoutMs));

    // (150,100) is inside the picture, so the panel shows again.
    ownTile()->hoverAt(QPointF(150, 100));
    EXPECT_TRUE(panel->isVisible());
    // Onto the panel (over the picture) is not leaving.
    ownTile()->hoverAt(QPointF(150, 200));
    EXPECT_FALSE(ownTile()->isHidePending());
    // Down to the strip is.
    ownTile()->hoverAt(QPointF(150, 240));
    EXPECT_TRUE(ownTile()->isHidePending());
    ownTile()->hoverAt(QPointF(10, 10));
    EXPECT_FALSE(ownTile()->isHidePending());
    // nullopt means the pointer has left the tile altogether, which schedules a hide.
    ownTile()->hoverAt(std::nullopt);
    EXPECT_TRUE(ownTile()->isHidePending());

    // The second click posts FUSwitch false and removes the panel at once.
    toggle()->click();
    ASSERT_EQ(posted.size(), 2);
    EXPECT_EQ(posted[1].value("FUSwitch"), QVariant(false));
    EXPECT_EQ(m_column->faceView(), nullptr);
    // The hide scheduled before finds no panel.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ownTile()->isHidePending(); }, kWaitTimeoutMs));
    EXPECT_EQ(m_column->faceView(), nullptr);
    // With the toggle off the tile tracks nothing.
    ownTile()->hoverAt(QPointF(150, 100));
    EXPECT_FALSE(ownTile()->isHidePending());
}

TEST_F(VideoColumn, TheToggleShowsTheFiltersStateAtTheStartWithoutAnnouncingIt)
{
    int posts = 0;
    QObject observer;
    NotificationCenter::defaultCenter().addObserver(&observer, Notifications::kFaceUnitySwitch,
                                                    [&](const QVariantMap &) { ++posts; });
    // setFaceUnityOn sets the toggle from the filter state without posting; only the user's click
    // posts, and here that click turns the toggle off, so no panel is created.
    m_column->stuStateView()->setFaceUnityOn(true);
    EXPECT_TRUE(toggle()->selectState());
    EXPECT_EQ(posts, 0);
    toggle()->click();
    EXPECT_FALSE(toggle()->selectState());
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(m_column->faceView(), nullptr);
}

TEST_F(VideoColumn, LeavingThePictureForThePanelIsDecidedByThePointersPosition)
{
    toggle()->click();
    KoFaceUnityView *panel = m_column->faceView();
    QWidget *window = m_column->window();
    // The pointer moves into the picture, then onto the panel lying over it.
    QTest::mouseMove(window->windowHandle(), ownTile()->mapTo(window, QPoint(150, 50)));
    QTest::mouseMove(window->windowHandle(), panel->mapTo(window, QPoint(150, 60)));
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(ownTile()->isHidePending());
    // Moving to the remote tile leaves the picture and schedules the hide.
    QTest::mouseMove(window->windowHandle(), m_column->remoteVideoContainer()->mapTo(window, QPoint(150, 50)));
    QCoreApplication::processEvents();
    EXPECT_TRUE(ownTile()->isHidePending());
}

TEST_F(VideoColumn, ThePanelFollowsARealPointerOverThePictureWhateverChildIsUnderIt)
{
    // The own camera's view lies over the picture, as in every lesson with a
    // camera; the panel lies over its lower part.
    VideoSession camera(0);
    // The camera view covers the picture, so pointer events arrive at that child; hover must still
    // be tracked through it.
    ownTile()->addVideoView(camera.hostingView());
    toggle()->click();
    KoFaceUnityView *panel = m_column->faceView();
    ASSERT_TRUE(panel);
    QWidget *window = m_column->window();
    // Real pointer moves need the window to be exposed first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    // Pointer moves in tile coordinates, one pixel at a time from the first
    // point to the last, as a slow hand moves.
    const auto moveAlong = [&](QPoint from, QPoint to) {
        // Each component of step is -1, 0 or +1 by the sign of the difference, so the walk goes
        // diagonally until one axis matches and then straight, and it includes the end point;
        // (150,250) to (150,5) takes 246 moves.
        const QPoint step((to.x() > from.x()) - (to.x() < from.x()), (to.y() > from.y()) - (to.y() < from.y()));
        for (QPoint at = from;; at += step) {
            QTest::mouseMove(window, ownTile()->mapTo(window, at));
            if (at == to)
                break;
        }
    };
    // In tile coordinates y 400 is 655 in the column, inside the chat (511..839).
    const QPoint outside(150, 400); // over the chat, below the tiles

    struct Case
    {
        const char *name;
        QPoint from;
        QPoint to;
        bool overPicture;
    };
    // Row 224 is the picture's last and row 225 the strip's first, so ending on 224 keeps the
    // panel while ending on 225 or 226 leaves. Ending left of 0, right of 299 or above 0 also
    // leaves. The teacher's-tile case starts at y -20, above the own tile.
    const QList<Case> cases = {
        {"up from the strip through the picture", {150, 250}, {150, 5}, true},
        {"down from the teacher's tile into the picture", {150, -20}, {150, 5}, true},
        {"down from the panel to the strip's first row", {150, 150}, {150, 225}, false},
        {"down from the panel to the picture's last row", {150, 150}, {150, 224}, true},
        {"down from the panel into the strip", {150, 150}, {150, 226}, false},
        {"out through the top edge", {150, 20}, {150, -5}, false},
        {"out through the left edge", {20, 50}, {-5, 50}, false},
        {"out through the right edge", {280, 50}, {305, 50}, false},
        {"out through the bottom edge, off the panel", {150, 200}, {150, 260}, false},
        {"across the picture from the panel to the camera's view", {150, 200}, {150, 20}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Start away from the tile with the panel hidden by its own timer.
        ownTile()->setHideDelay(0);
        QTest::mouseMove(window, ownTile()->mapTo(window, outside));
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isHidden(); }, kWaitTimeoutMs));
        ownTile()->setHideDelay(60 * 1000);

        moveAlong(c.from, c.to);
        // Over the picture the panel must be visible with nothing pending; otherwise only a
        // pending hide is required, because the long delay has not yet run out.
        if (c.overPicture) {
            EXPECT_TRUE(panel->isVisible());
            EXPECT_FALSE(ownTile()->isHidePending());
        } else {
            EXPECT_TRUE(ownTile()->isHidePending());
        }
    }
}
