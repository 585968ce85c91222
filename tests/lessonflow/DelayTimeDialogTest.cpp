/*
 * Checks the delay-time dialog and the delay row built from KoDelayTimeView: where each frame
 * sits, the title and tag of each choice, which choice starts selected, and how many minutes are
 * reported. The dialog reports 5 when confirmed without a click, while the row shows five selected
 * yet holds 0 until a choice is clicked. Confirming closes and deletes the dialog, which the tests
 * see through a QPointer turning null.
 */
#include "classroom/KoDelayTimeView.h"
#include "classroom/KoDelayTimeViewController.h"
#include "ui/KoBaseButton.h"
#include "ui/KoModalWindow.h"
#include "ui/ViewLayout.h"

#include "TestSupport.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace {

// Formats each button as "text=tag" so a whole row compares against kChoices in one expectation.
QStringList titlesAndTags(const QList<KoBaseButton *> &buttons)
{
    QStringList texts;
    for (KoBaseButton *button : buttons)
        texts.append(QStringLiteral("%1=%2").arg(button->text()).arg(button->tag()));
    return texts;
}

QList<bool> selection(const QList<KoBaseButton *> &buttons)
{
    QList<bool> selected;
    for (KoBaseButton *button : buttons)
        selected.append(button->selectState());
    return selected;
}

// The leading space is part of each expected title.
const QStringList kChoices{" 5分钟=5", " 10分钟=10", " 15分钟=15"};

} // namespace

TEST(DelayTimeDialog, TheChoicesAndTheConfirmButtonSitWhereTheyShould)
{
    KoDelayTimeViewController dialog;
    QWidget *view = dialog.view();
    // The three choices are 80 wide with 100 between their left edges, 40, 140 and 240, so the
    // middle one is centred in the 360-wide dialog.
    EXPECT_EQ(ViewLayout::frame(view), QRectF(0, 0, 360, 180));
    EXPECT_EQ(ViewLayout::frame(dialog.headerView()), QRectF(0, 0, 360, 30));
    const QList<KoBaseButton *> choices = dialog.choiceButtons();
    EXPECT_EQ(titlesAndTags(choices), kChoices);
    EXPECT_EQ(ViewLayout::frame(choices[1]), QRectF(140, 55, 80, 60));
    EXPECT_EQ(ViewLayout::frame(choices[0]), QRectF(40, 55, 80, 60));
    EXPECT_EQ(ViewLayout::frame(choices[2]), QRectF(240, 55, 80, 60));
    EXPECT_EQ(ViewLayout::frame(dialog.confirmButton()), QRectF(140, 130, 80, 30));
    EXPECT_EQ(dialog.confirmButton()->attributedTitle()->text, QStringLiteral("确认"));
    EXPECT_EQ(selection(choices), (QList<bool>{true, false, false}));
    EXPECT_EQ(dialog.delayTime(), 5);
    // Saves a screenshot into the build directory for inspection; nothing is asserted on it.
    view->grab().save(QStringLiteral(VANTIKO_BINARY_DIR "/lessonflow-delay-dialog.png"));
}

TEST(DelayTimeDialog, ConfirmingReportsTheChosenMinutesAndCloses)
{
    struct Case { int choice; qint64 reported; };
    // A choice of -1 clicks nothing, so the default of 5 minutes must be reported.
    for (const Case c : {Case{-1, 5}, Case{2, 15}, Case{1, 10}}) {
        // QPointer turns null when the dialog deletes itself after closing, which waitUntil polls
        // for.
        QPointer<KoDelayTimeViewController> dialog = new KoDelayTimeViewController;
        qint64 reported = 0;
        dialog->setConfirmDelayTime([&](qint64 minutes) { reported = minutes; });
        KoModalWindow::presentViewControllerAsModalWindow(dialog, nullptr);
        if (c.choice >= 0) {
            dialog->choiceButtons()[c.choice]->click();
            EXPECT_EQ(selection(dialog->choiceButtons())[c.choice], true);
        }
        dialog->confirmButton()->click();
        EXPECT_EQ(reported, c.reported);
        EXPECT_TRUE(waitUntil([&] { return dialog.isNull(); })) << "the dialog closes";
    }
}

// Confirming with no callback set must still close the dialog.
TEST(DelayTimeDialog, WithoutACallbackConfirmingOnlyCloses)
{
    QPointer<KoDelayTimeViewController> dialog = new KoDelayTimeViewController;
    KoModalWindow::presentViewControllerAsModalWindow(dialog, nullptr);
    dialog->confirmButton()->click();
    EXPECT_TRUE(waitUntil([&] { return dialog.isNull(); }));
}

TEST(DelayTimeRow, ShowsFiveSelectedButHoldsNoDelayUntilAChoice)
{
    std::unique_ptr<KoDelayTimeView> row(create<KoDelayTimeView>());
    EXPECT_EQ(ViewLayout::frame(row.get()), QRectF(0, 0, 275, 40));
    const QList<KoBaseButton *> choices = row->choiceButtons();
    EXPECT_EQ(titlesAndTags(choices), kChoices);
    // Centres at +3, -93 and +106 from the row's centre (137.5), rounded to
    // whole pixels once.
    EXPECT_EQ(ViewLayout::frame(choices[1]), QRectF(101, 0, 80, 40));
    EXPECT_EQ(ViewLayout::frame(choices[0]), QRectF(5, 0, 80, 40));
    EXPECT_EQ(ViewLayout::frame(choices[2]), QRectF(204, 0, 80, 40));
    EXPECT_EQ(selection(choices), (QList<bool>{true, false, false}));
    // Unlike the dialog, the row reports 0 until a button is clicked, although the first button
    // looks selected.
    EXPECT_EQ(row->delayTime(), 0);
    choices[2]->click();
    EXPECT_EQ(row->delayTime(), 15);
    EXPECT_EQ(selection(choices), (QList<bool>{false, false, true}));
}
