// The Feedback box as the student types, pastes and composes into it. On the
// offscreen platform, so that a paste reads this process's own clipboard and
// never one that parallel test programs on a shared display keep taking over.
#include "TypeKeys.h"
#include "feedback/KoFeedbackViewController.h"
#include "feedback/KoMYButton.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include <memory>

namespace {

// A character that takes two UTF-16 units, as the cases rely on: after 138 letters it fits at
// exactly 140, and after 139 it cannot be split, so the whole character is dropped.
const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80");
// The counter colours the tests compare: grey when what was entered fit, red when an entry had to
// be cut, even when the count then reads 140.
const QColor kGrey(170, 170, 170);
const QColor kRed(255, 0, 0);

QColor colorOf(QLabel *label)
{
    return label->palette().color(QPalette::WindowText);
}

// A feedback controller in a window of its own, with the keyboard focus in its
// text view.
struct OpenFeedback
{
    // Showing the view and focusing the text view lets the key and mouse events that QTest sends
    // reach the edit as a student's would.
    OpenFeedback()
        : controller(new KoFeedbackViewController)
    {
        controller->view()->show();
        controller->textView()->setFocus();
    }
    // Each fixture owns a fresh controller, so every case starts from an empty box and tears it
    // down when the fixture leaves scope.
    std::unique_ptr<KoFeedbackViewController> controller;
};

enum class Entry { Typed, Pasted, InputMethod };

// Enters text at the current cursor through the chosen path, so the limit handling sees real
// typing, a clipboard paste or an input-method commit, not setPlainText.
void enter(QPlainTextEdit *edit, const QString &text, Entry how)
{
    switch (how) {
    case Entry::Typed:
        typeKeys(edit, text);
        break;
    case Entry::Pasted:
        // paste reads this process's clipboard, which nothing else can replace between these two
        // lines on the offscreen platform.
        QGuiApplication::clipboard()->setText(text);
        edit->paste();
        break;
    case Entry::InputMethod: {
        // A composition shows first and counts only once it is committed.
        QInputMethodEvent preedit(text, {});
        QCoreApplication::sendEvent(edit, &preedit);
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(edit, &commit);
        break;
    }
    }
}

} // namespace

// Each case starts from a set text and enters more at the end. It checks that the text has at most
// 140 UTF-16 units and never ends on a lone high surrogate, and that the counters, colour, cursor,
// button and placeholder match the result.
TEST(FeedbackCounting, CutsPast140UnitsKeepsCharactersWholeAndFollowsTheTextWithCountersAndButton)
{
    struct Case
    {
        const char *name;
        QString start;
        QString added;
        QString count;
        QColor color;
    };
    // Worked: 139 letters plus the two-unit character would make 141, so the character is dropped
    // and 139 stays, in red; 300 single-unit characters entered at once keep 140.
    const QList<Case> cases = {
        {"one past the limit", QString(140, 'a'), QStringLiteral("b"), "140", kRed},
        {"an emoji over the limit", QString(139, 'a'), kEmoji, "139", kRed},
        {"an emoji that fits", QString(138, 'a'), kEmoji, "140", kGrey},
        {"a long text at once", QString(), QString(300, QChar(0x4E2D)), "140", kRed},
        {"short", QString(), QStringLiteral("很好"), "2", kGrey},
    };
    for (const Entry how : {Entry::Typed, Entry::Pasted, Entry::InputMethod}) {
        for (const Case &c : cases) {
            // The int cast prints the Entry value as 0, 1 or 2, so a failing case names its path.
            SCOPED_TRACE(testing::Message() << c.name << " / entry " << int(how));
            OpenFeedback open;
            KoFeedbackViewController *feedback = open.controller.get();
            // setPlainText sets the starting text without going through entry; moving to End makes
            // the entry append.
            feedback->textView()->setPlainText(c.start);
            feedback->textView()->moveCursor(QTextCursor::End);
            enter(feedback->textView(), c.added, how);
            const QString text = feedback->textView()->toPlainText();
            EXPECT_EQ(QString::number(text.size()), c.count);
            EXPECT_TRUE(text.isEmpty() || !text.back().isHighSurrogate());
            EXPECT_EQ(feedback->labelCount()->text(), c.count);
            EXPECT_EQ(colorOf(feedback->labelCount()), c.color);
            EXPECT_EQ(colorOf(feedback->labelCountMax()), c.color);
            // The cursor must sit after the kept text, even after a cut, so that further typing
            // appends.
            EXPECT_EQ(feedback->textView()->textCursor().position(), text.size());
            // Every case leaves text in the box, so the button is enabled and has the active
            // background.
            EXPECT_TRUE(feedback->commitButton()->isEnabled());
            EXPECT_EQ(feedback->commitButton()->backgroundColor(), KoFeedbackViewController::kActiveBackground);
            EXPECT_FALSE(feedback->labelPlaceHolder()->isVisible());
        }
    }
}

// A fresh box reads 0, with the button disabled and the placeholder shown; the steps then go over
// the limit, back under it, and to empty.
TEST(FeedbackCounting, ShorteningTurnsTheCountersGreyAndEmptyingDisablesTheButton)
{
    OpenFeedback open;
    KoFeedbackViewController *feedback = open.controller.get();
    EXPECT_FALSE(feedback->commitButton()->isEnabled());
    EXPECT_TRUE(feedback->labelPlaceHolder()->isVisible());
    EXPECT_EQ(feedback->labelCount()->text(), "0");

    // 141 letters set directly are cut to 140 and show red, so one Backspace brings the count to
    // 139 and the colour back to grey.
    feedback->textView()->setPlainText(QString(141, 'a'));
    EXPECT_EQ(colorOf(feedback->labelCount()), kRed);
    QTest::keyClick(feedback->textView(), Qt::Key_Backspace);
    EXPECT_EQ(feedback->labelCount()->text(), "139");
    EXPECT_EQ(colorOf(feedback->labelCount()), kGrey);
    EXPECT_EQ(colorOf(feedback->labelCountMax()), kGrey);

    // Select all then Delete empties the box in one edit and must give the same state as a fresh
    // box.
    feedback->textView()->selectAll();
    QTest::keyClick(feedback->textView(), Qt::Key_Delete);
    EXPECT_EQ(feedback->labelCount()->text(), "0");
    EXPECT_FALSE(feedback->commitButton()->isEnabled());
    EXPECT_EQ(feedback->commitButton()->backgroundColor(), KoFeedbackViewController::kIdleBackground);
    EXPECT_TRUE(feedback->labelPlaceHolder()->isVisible());
}

TEST(FeedbackCounting, OneUndoAfterTheLimitTakesBackOnlyTheEntryThatReachedIt)
{
    // Everything is entered with key events: typing merges into one undo step,
    // and the keys refused at the limit never reach the text.
    enum class Between { Nothing, EndKey, ClickAtTheEnd, ToTheStart };
    struct Case
    {
        const char *name;
        QString typed;
        Between between;
        QString entry;
        Entry how;
        QString kept;      // the text once the entry is cut back to 140
        QString afterUndo; // the text after one Ctrl+Z
    };
    // Worked: 120 letters then 25 more would make 145, so 20 are kept. Undoing typing removes only
    // the last kept key and leaves 139; undoing a paste or a composition removes all 20 and leaves
    // the 120.
    const QString run(120, 'a');
    const QString typedOn = run + QString(20, 'b');
    const QList<Case> cases = {
        {"141 typed in one go", QString(141, 'a'), Between::Nothing, QString(), Entry::Typed, QString(140, 'a'),
         QString(139, 'a')},
        {"120 typed, then 25", run, Between::Nothing, QString(25, 'b'), Entry::Typed, typedOn, typedOn.left(139)},
        {"120 typed, End, 25", run, Between::EndKey, QString(25, 'b'), Entry::Typed, typedOn, typedOn.left(139)},
        {"120 typed, a click after the text, 25", run, Between::ClickAtTheEnd, QString(25, 'b'), Entry::Typed, typedOn,
         typedOn.left(139)},
        {"120 typed, 25 composed", run, Between::Nothing, QString(25, QChar(0x4E2D)), Entry::InputMethod,
         run + QString(20, QChar(0x4E2D)), run},
        {"120 typed, 25 pasted", run, Between::Nothing, QString(25, 'b'), Entry::Pasted, typedOn, run},
        // Entered at the start, the text's end is what goes.
        {"140 typed, 1 typed at the start", QString(140, 'a'), Between::ToTheStart, QStringLiteral("x"), Entry::Typed,
         QStringLiteral("x") + QString(139, 'a'), QString(140, 'a')},
        {"139 typed, 3 pasted at the start", QString(139, 'a'), Between::ToTheStart, QStringLiteral("xyz"), Entry::Pasted,
         QStringLiteral("xyz") + QString(137, 'a'), QString(139, 'a')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OpenFeedback open;
        KoFeedbackViewController *feedback = open.controller.get();
        QPlainTextEdit *text = feedback->textView();
        QTest::keyClicks(text, c.typed);
        switch (c.between) {
        case Between::Nothing:
            break;
        case Between::EndKey:
            QTest::keyClick(text, Qt::Key_End);
            break;
        case Between::ClickAtTheEnd:
            // The viewport's bottom-right corner lies past the end of the short text, so the click
            // puts the cursor at the end without any key.
            QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, text->viewport()->rect().bottomRight());
            break;
        case Between::ToTheStart:
            // Ctrl+Home puts the cursor before all the text; the cases then show that the text's
            // end is dropped, not the new entry.
            QTest::keyClick(text, Qt::Key_Home, Qt::ControlModifier);
            break;
        }
        if (c.how == Entry::Pasted) {
            QGuiApplication::clipboard()->setText(c.entry);
            // Ctrl+V sends the paste through the edit's key handling, the route a student's paste
            // takes.
            QTest::keyClick(text, Qt::Key_V, Qt::ControlModifier);
        } else if (c.how == Entry::Typed) {
            QTest::keyClicks(text, c.entry);
        } else {
            enter(text, c.entry, c.how);
        }
        // ASSERT stops this case if the cut went wrong, because the undo checks only make sense
        // starting from the kept text.
        ASSERT_EQ(text->toPlainText(), c.kept);

        QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(text->toPlainText(), c.afterUndo);
        // The counter follows undo as well, so its number must equal the restored length.
        EXPECT_EQ(feedback->labelCount()->text(), QString::number(c.afterUndo.size()));
        EXPECT_EQ(colorOf(feedback->labelCount()), kGrey);
        // Redo brings the entry back as it was kept.
        QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(text->toPlainText(), c.kept);
        EXPECT_EQ(feedback->labelCount()->text(), "140");
    }
}

TEST(FeedbackLayout, PlacesTheTextAreaCountersAndButtonAsTheWindowIsDrawn)
{
    OpenFeedback open;
    KoFeedbackViewController *feedback = open.controller.get();
    // The text area sits 20 in and 40 down in the 600 by 400 window, the text view sits 10 inside
    // the text area, and the button is at y 340, 20 below the text area's bottom.
    EXPECT_EQ(feedback->view()->size(), QSize(600, 400));
    EXPECT_EQ(feedback->textViewBack()->geometry(), QRect(20, 40, 560, 280));
    EXPECT_EQ(feedback->textView()->geometry(), QRect(10, 10, 540, 270));
    // The max counter's right edge is at 540, the text view's width, and its bottom at 265, which
    // is 5 above the text view's height of 270; labelCount ends where labelCountMax begins.
    EXPECT_EQ(feedback->labelCountMax()->geometry(), QRect(505, 245, 35, 20));
    EXPECT_EQ(feedback->labelCount()->geometry().right() + 1, 505);
    EXPECT_EQ(feedback->labelPlaceHolder()->pos(), QPoint(5, 0));
    EXPECT_EQ(feedback->commitButton()->geometry(), QRect(250, 340, 120, 40));
}

TEST(FeedbackLayout, TheCountersStayClearOfTheScrollBarAndTheText)
{
    OpenFeedback open;
    KoFeedbackViewController *feedback = open.controller.get();
    QPlainTextEdit *text = feedback->textView();
    // Maps a child's position from its parent into the text view's coordinates, so counters,
    // viewport and scroll bar are compared in one frame.
    const auto inTextView = [text](QWidget *widget) {
        return QRect(widget->parentWidget()->mapTo(text, widget->pos()), widget->size());
    };
    // One line shows no scroll bar; 30 lines show one.
    for (const int lines : {1, 30}) {
        SCOPED_TRACE(lines);
        // Each repeat is three units, so 30 lines make 90 and the cut at 139 never applies.
        text->setPlainText(QStringLiteral("很好\n").repeated(lines).left(139));
        // Lets the edit lay out and show or hide its scroll bar before the geometry is read.
        QCoreApplication::processEvents();
        QScrollBar *bar = text->verticalScrollBar();
        EXPECT_EQ(bar->isVisibleTo(text), lines == 30);
        for (QLabel *counter : {feedback->labelCount(), feedback->labelCountMax()}) {
            const QRect counterRect = inTextView(counter);
            // The counters must lie outside the viewport, so the text never runs under them.
            EXPECT_FALSE(counterRect.intersects(text->viewport()->geometry())) << counterRect.x();
            if (bar->isVisibleTo(text))
                EXPECT_FALSE(counterRect.intersects(inTextView(bar))) << counterRect.x();
        }
        // The max counter's bottom stays 5 pixels above the text view's bottom edge whether or not
        // the bar shows.
        EXPECT_EQ(inTextView(feedback->labelCountMax()).bottom() + 1, text->height() - 5);
        const int barWidth = bar->isVisibleTo(text) ? bar->width() : 0;
        // With the bar visible, the counter moves left by the bar's width so that it ends where
        // the bar begins.
        EXPECT_EQ(inTextView(feedback->labelCountMax()).right() + 1, text->width() - barWidth);
    }
}
