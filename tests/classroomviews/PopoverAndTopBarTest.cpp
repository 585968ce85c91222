/*
 * Tests the option popover and the classroom top bar through their public accessors. The popover
 * tests fill a controller with a generated option list through setDataSource. They then check the
 * layout, which indexes select a button, and how clicks reach the click block, reading selection
 * back by counting selected buttons. The top-bar tests check the fixed geometry at 1440x60 and the
 * network-quality image before and after setQuality. They also check that the leave button and the
 * lock action reach a recording delegate, whose lock commands are parsed back as JSON.
 */
#include "TestSupport.h"

#include "classroom/topbar/KoClassRoomNaviView.h"
#include "classroom/toolbar/KoPopoverViewController.h"
#include "classroom/ChannelCommands.h"
#include "ui/KoBGColorButton.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <limits>

namespace {

// Builds count options whose first field is "pen" plus the index, whose second field (read back as
// additionalParam) is the index as text, and whose third is false; options(3) gives pen0/"0",
// pen1/"1", pen2/"2".
QList<KOToolBarButtonModel> options(int count)
{
    QList<KOToolBarButtonModel> list;
    for (int i = 0; i < count; ++i)
        list.append({QStringLiteral("pen%1").arg(i), QString::number(i), false});
    return list;
}

// Counts buttons whose selectState is set; the tests use it to prove that exactly one, or no,
// button is selected.
int selectedCount(const KoPopoverViewController &controller)
{
    int count = 0;
    for (KoBGColorButton *button : controller.buttons())
        count += button->selectState() ? 1 : 0;
    return count;
}

} // namespace

TEST(OptionPopover, IsOneRowOfFortyPixelButtonsPerOption)
{
    // The view is 40 pixels wide per option: 3 options give 120x40 and 6 give 240x40, and the last
    // button starts at (count-1)*40, e.g. 80 for three.
    for (int count : {3, 6}) {
        std::unique_ptr<KoPopoverViewController> controller(create<KoPopoverViewController>());
        controller->setDataSource(options(count));
        EXPECT_EQ(controller->view()->size(), QSize(count * 40, 40)) << count;
        ASSERT_EQ(controller->buttons().size(), count);
        EXPECT_EQ(controller->buttons().last()->geometry(), QRect((count - 1) * 40, 0, 40, 40));
    }
}

TEST(OptionPopover, AnIndexOutsideTheOptionsSelectsNothing)
{
    // Covers one past the end (3), a negative index and the qint64 maximum, so both bounds and the
    // full 64-bit range are exercised; none may select a button or set lastSelBtn.
    for (qint64 index : {std::numeric_limits<qint64>::max(), qint64(3), qint64(-1)}) {
        std::unique_ptr<KoPopoverViewController> controller(create<KoPopoverViewController>());
        controller->setDataSource(options(3));
        controller->setSelectIndex(index);
        EXPECT_EQ(selectedCount(*controller), 0) << index;
        EXPECT_EQ(controller->lastSelBtn(), nullptr);
    }
}

TEST(OptionPopover, EveryClickSelectsTheOptionAndCallsTheBlockAlsoForTheSelectedOne)
{
    std::unique_ptr<KoPopoverViewController> controller(create<KoPopoverViewController>());
    controller->setDataSource(options(3));
    // Starting with option 2 selected means the first click must also move the selection away from
    // it.
    controller->setSelectIndex(2);
    QList<std::pair<QString, int>> calls;
    controller->setClickBlock([&](const KOToolBarButtonModel &option, int index) {
        calls.append({option.additionalParam, index});
    });
    controller->buttons()[1]->click();
    EXPECT_TRUE(controller->buttons()[1]->selectState());
    EXPECT_FALSE(controller->buttons()[2]->selectState());
    // A second click on the already selected button still calls the block, so the expected list
    // holds the same pair twice.
    controller->buttons()[1]->click();
    EXPECT_TRUE(controller->buttons()[1]->selectState());
    EXPECT_EQ(selectedCount(*controller), 1);
    EXPECT_EQ(calls, (QList<std::pair<QString, int>>{{"1", 1}, {"1", 1}}));
}

namespace {

// Counts leave requests and keeps each lock-desk command string so the test can parse it
// afterwards.
class RecordingNaviDelegate : public QObject, public KoClassRoomNaviViewDelegate
{
public:
    void classRoomNaviViewDirectLeave(KoClassRoomNaviView *) override { ++leaves; }
    void classRoomNaviViewLockDesk(KoClassRoomNaviView *, const QString &cmd) override { commands << cmd; }
    int leaves = 0;
    QStringList commands;
};

} // namespace

TEST(ClassRoomTopBar, IsLaidOutAroundTheCentreAndTheRightEdge)
{
    std::unique_ptr<KoClassRoomNaviView> bar(create<KoClassRoomNaviView>());
    // The leave button is 50 wide with a 20-pixel right margin (1440-20-50 = 1370); the subject
    // label ends at 716 and the time label starts at 724, 4 pixels either side of the centre, 720.
    bar->setGeometry(0, 0, 1440, 60);
    bar->show();
    EXPECT_EQ(bar->leaveButton()->geometry(), QRect(1370, 10, 50, 40));
    EXPECT_EQ(bar->divider()->geometry(), QRect(1366, 21, 1, 20));
    EXPECT_EQ(bar->networkFrame()->geometry().right() + 1, 1353);
    EXPECT_EQ(bar->networkFrame()->size(), QSize(40, 35));
    EXPECT_EQ(bar->subjectL()->geometry().right() + 1, 716);
    EXPECT_EQ(bar->avaiableTimeL()->geometry().left(), 724);
    EXPECT_EQ(bar->subjectL()->font().pixelSize(), 17);
    EXPECT_EQ(bar->avaiableTimeL()->text(), QStringLiteral("99:99:99"));
}

TEST(ClassRoomTopBar, ShowsNoQualityUntilTheFirstReportThenTheReportedOne)
{
    std::unique_ptr<KoClassRoomNaviView> bar(create<KoClassRoomNaviView>());
    // Before any setQuality the name is network_7, an image that exists, so the icon is not null.
    EXPECT_EQ(bar->qualityImageName(), QStringLiteral("network_7"));
    EXPECT_FALSE(bar->netStatusIcon()->image().isNull());
    // Reported values 0 and 6 map straight to network_0 and network_6.
    for (quint64 quality : {0, 6}) {
        bar->setQuality(quality);
        EXPECT_EQ(bar->qualityImageName(), QStringLiteral("network_%1").arg(quality));
        EXPECT_FALSE(bar->netStatusIcon()->image().isNull());
    }
    // An image we do not have shows nothing.
    bar->setQuality(99);
    EXPECT_TRUE(bar->netStatusIcon()->image().isNull());
}

TEST(ClassRoomTopBar, TheLeaveButtonAsksTheDelegateAtOnceAndTheLockSendsTheFlag)
{
    std::unique_ptr<KoClassRoomNaviView> bar(create<KoClassRoomNaviView>());
    // Clicked before any delegate is set, so the count of 1 below comes from the second click
    // alone.
    bar->leaveButton()->click(); // no delegate: nothing
    RecordingNaviDelegate delegate;
    bar->setDelegate(&delegate);
    bar->leaveButton()->click();
    EXPECT_EQ(delegate.leaves, 1);

    KoBaseButton lock;
    // Two calls on the same lock button: the first command carries filterhook true and the second
    // false, so each call flips the flag.
    bar->lockDeskAction(&lock);
    bar->lockDeskAction(&lock);
    ASSERT_EQ(delegate.commands.size(), 2);
    for (int i = 0; i < 2; ++i) {
        // Each command is JSON whose methodparam is itself a JSON string; value_or gives an empty
        // object on a failed parse, so the checks fail rather than reading an empty optional.
        const QJsonObject command = ChannelCommands::parseObject(delegate.commands[i]).value_or(QJsonObject());
        EXPECT_EQ(command.value("methodtype").toString(), "27");
        const QJsonObject param = ChannelCommands::parseObject(command.value("methodparam").toString()).value_or(QJsonObject());
        EXPECT_EQ(param.value("filterhook"), QJsonValue(i == 0));
    }
}
