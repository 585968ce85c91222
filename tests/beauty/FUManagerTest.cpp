// The beauty-filter manager against a recording kit: slots, parameters,
// frame numbers and the order of loads against switching off.
#include "BeautyFakes.h"

#include "classroom/beauty/FUManager.h"

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh kit and a manager bound to it. The kit is declared first, so it outlives
// the manager.
class FUManagerTest : public testing::Test
{
protected:
    RecordingKit kit;
    FUManager manager{kit};

    // Pairs each load with waitForLoads, so itemAt and the kit's log both see the finished load.
    void load(const QString &name, int index)
    {
        manager.loadItem(name, index);
        manager.waitForLoads();
    }
};

} // namespace

TEST_F(FUManagerTest, SlotLoadsReplaceEmptyAndIgnoreOtherSlots)
{
    load("EatRabbi", 1);
    const int first = manager.itemAt(1);
    EXPECT_GT(first, 0);

    // A full slot: create, destroy the old item, store.
    kit.clearCalls();
    // The expected log puts the new item's creation before the old item's destruction.
    load("fengya_ztt_fu", 1);
    const int second = manager.itemAt(1);
    EXPECT_EQ(kit.calls(), QStringList({QStringLiteral("file fengya_ztt_fu.bundle -> %1").arg(second),
                                        QStringLiteral("destroy %1").arg(first)}));

    struct Case
    {
        const char *name;
        int index;
    };
    load("fu_zh_duzui", 2);
    // Each case first fills the slot, then loads a name that yields no item. "noitem", an empty
    // name and a missing file must each leave the slot at 0.
    const Case cases[] = {{"noitem", 1}, {"", 2}, {"nonexistent", 1}};
    for (const Case &c : cases) {
        load("touhua_ztt_fu", c.index);
        load(c.name, c.index);
        EXPECT_EQ(manager.itemAt(c.index), 0) << c.name;
    }
    EXPECT_TRUE(kit.alive().empty()); // every replaced or emptied item was destroyed

    // Slots outside 0..2 reach nothing.
    kit.clearCalls();
    for (int index : {-1, 3}) {
        load("EatRabbi", index);
        manager.destroyItemAtIndex(index);
        manager.waitForLoads();
    }
    // Joining the log into the failure message shows which stray call reached the kit.
    EXPECT_TRUE(kit.calls().isEmpty()) << kit.calls().join(", ").toStdString();

    // The removal is waited for like a load before the slot is read back.
    manager.destroyItemAtIndex(1);
    manager.waitForLoads();
    EXPECT_EQ(manager.itemAt(1), 0);
    EXPECT_TRUE(kit.alive().empty());
}

TEST_F(FUManagerTest, DestroyingAllEmptiesTheSlotsAndRestoresTheDefaults)
{
    // loadItems fills slot 0 with the beauty item. The setters then move the parameters away from
    // their defaults, so the reset below can be seen.
    manager.loadItems();
    load("EatRabbi", 1);
    load("fu_zh_duzui", 2);
    manager.setSelectedBlur(1);
    manager.setFaceShape(0);
    manager.setSelectedFilter("tokyo");
    manager.setSelectedFilterLevel(0.2);
    // The level belongs to the selected filter and reads back.
    EXPECT_DOUBLE_EQ(manager.selectedFilterLevel(), 0.2);
    EXPECT_DOUBLE_EQ(manager.filtersLevel().value("tokyo"), 0.2);

    // Checked with no wait, so both the destruction and the reset of parameters must happen within
    // the call itself.
    manager.destoryItems();
    EXPECT_EQ(kit.calls().last(), "destroyAll");
    for (int index : {0, 1, 2})
        EXPECT_EQ(manager.itemAt(index), 0);
    EXPECT_EQ(manager.selectedBlur(), 4);
    EXPECT_EQ(manager.faceShape(), 3);
    EXPECT_EQ(manager.selectedFilter(), "ziran");
    EXPECT_DOUBLE_EQ(manager.selectedFilterLevel(), 1.0);
    // The level saved for tokyo is reset too, although tokyo is no longer the selected filter.
    EXPECT_DOUBLE_EQ(manager.filtersLevel().value("tokyo"), 1.0);
}

TEST_F(FUManagerTest, RenderSetsTheTenParametersInOrderThenDrawsTheThreeSlots)
{
    manager.loadItems();
    manager.waitForLoads();
    const int beauty = manager.itemAt(0);
    ASSERT_GT(beauty, 0);
    kit.clearCalls();

    QImage frame(8, 6, QImage::Format_RGB32);
    manager.renderItemsToPixelBuffer(frame.bits(), 8, 6, int(frame.bytesPerLine()));
    const QString p = QStringLiteral("param %1 ").arg(beauty);
    // The ten parameters reach the beauty item in exactly this order before the draw.
    // QVariant::toString renders bools as "true" and doubles in shortest form, such as 1 and 0.3.
    EXPECT_EQ(kit.calls(), QStringList({p + "filter_name=ziran", p + "filter_level=1", p + "blur_level=4",
                                        p + "skin_detect=true", p + "color_level=0.3", p + "red_level=0.5",
                                        p + "face_shape=3", p + "face_shape_level=0.5", p + "eye_enlarging=0.5",
                                        p + "cheek_thinning=1"}));
    ASSERT_EQ(kit.renders().size(), 1u);
    const RecordingKit::Render render = kit.renders().front();
    // The first render carries frame number 0, and frameID then reads 1. Empty slots pass as
    // handle 0, and the frame is mirrored.
    EXPECT_EQ(render.frameId, 0);
    EXPECT_EQ(render.items, (std::vector<int>{beauty, 0, 0}));
    EXPECT_TRUE(render.flipx);
    EXPECT_EQ(manager.frameID(), 1);
}

TEST_F(FUManagerTest, ReloadingTheBeautyItemDestroysTheOneItReplaces)
{
    manager.loadFilter();
    manager.waitForLoads();
    const int first = manager.itemAt(0);
    manager.loadFilter();
    manager.waitForLoads();
    // The kit never reuses handles, so a different number shows that a new item was made.
    EXPECT_NE(manager.itemAt(0), first);
    EXPECT_EQ(kit.alive(), std::set<int>{manager.itemAt(0)});
    // The beauty item's extra switches are set once, right after it is made.
    EXPECT_TRUE(kit.calls().contains(QStringLiteral("param %1 tooth_whiten=0").arg(manager.itemAt(0))));
}

TEST_F(FUManagerTest, LoadsQueuedBeforeSwitchingOffBringNothingBack)
{
    // Twenty rounds give the queued loads many chances to finish after destoryItems. Any that did
    // would leave a slot filled or an item alive.
    for (int round = 0; round < 20; ++round) {
        manager.loadItems();
        manager.loadItem("EatRabbi", 1);
        manager.loadItem("fu_zh_duzui", 2);
        manager.destoryItems();
        manager.waitForLoads();
        for (int index : {0, 1, 2})
            ASSERT_EQ(manager.itemAt(index), 0) << "round " << round;
        ASSERT_TRUE(kit.alive().empty()) << "round " << round;
    }
}

TEST_F(FUManagerTest, RemovalAfterALoadOfTheSameSlotWins)
{
    manager.loadItem("EatRabbi", 1);
    // The removal is issued right after the load of the same slot, with no wait in between.
    manager.destroyItemAtIndex(1);
    manager.waitForLoads();
    EXPECT_EQ(manager.itemAt(1), 0);
    EXPECT_TRUE(kit.alive().empty());
}

TEST_F(FUManagerTest, GestureAndMaxFaces)
{
    // Gesture toggling is checked with no wait: enabling fills slot 2 at once, and disabling
    // destroys that item.
    manager.setEnableGesture(true);
    EXPECT_GT(manager.itemAt(2), 0);
    manager.setEnableGesture(false);
    EXPECT_EQ(manager.itemAt(2), 0);
    EXPECT_TRUE(kit.alive().empty());

    manager.setEnableMaxFaces(false);
    manager.setEnableMaxFaces(true);
    // Turning max faces off and then on must leave "maxFaces 1" and then "maxFaces 4" as the last
    // two calls logged.
    EXPECT_EQ(kit.calls().mid(kit.calls().size() - 2), QStringList({"maxFaces 1", "maxFaces 4"}));
    // Only some items carry a hint; EatRabbi has none, so it returns an empty string.
    EXPECT_EQ(manager.hintForItem("fu_zh_duzui"), QStringLiteral("做嘟嘴动作"));
    EXPECT_EQ(manager.hintForItem("EatRabbi"), QString());
    // Slot 2 offers four items. Index 3 lies outside the slots and offers none.
    EXPECT_EQ(manager.itemsAtIndex(2).size(), 4);
    EXPECT_TRUE(manager.itemsAtIndex(3).isEmpty());
}
