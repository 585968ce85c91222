#include "MainThreadProbe.h"
#include "TestSupport.h"

#include "classroom/ChannelCommands.h"
#include "classroom/chat/ChatInputView.h"
#include "classroom/chat/ChatTextLayout.h"
#include "classroom/chat/KoChatAreaView.h"
#include "classroom/chat/KoMeMessageCell.h"
#include "classroom/chat/KoOtherMessageCell.h"
#include "courses/KoUserAgroaInfo.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QGuiApplication>
#include <QScrollBar>
#include <QPainter>
#include <QTest>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <malloc.h>

namespace {

class RecordingChatDelegate : public QObject, public KoChatAreaViewDelegate
{
public:
    void chatAreaViewSendMessage(KoChatAreaView *chat, const QString &command) override
    {
        commands << command;
        boxWhenSent << chat->chatToolBar()->textView()->toPlainText();
    }
    QStringList commands;
    QStringList boxWhenSent;
};

class Chat : public testing::Test
{
protected:
    Chat()
    {
        KoUserAgroaInfo::setSharedForTests(&m_room);
        m_chat = create<KoChatAreaView>();
        m_chat->setGeometry(0, 0, 300, 329);
        m_chat->setDelegate(&m_delegate);
        m_chat->show();
    }
    ~Chat() override
    {
        delete m_chat;
        KoUserAgroaInfo::setSharedForTests(nullptr);
    }

    // A received line, once it shows.
    void receive(const KoMessageModel &line)
    {
        m_chat->receivedMsg(line);
        while (m_chat->pendingLineCount() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    ChatInputView *input() const { return m_chat->chatToolBar()->textView(); }
    void type(const QString &text) { input()->setPlainText(text); }

    // A stopped clock: the lesson time read by the test is the one sent.
    KoUserAgroaInfo m_room{[] { return qint64(0); }};
    KoChatAreaView *m_chat;
    RecordingChatDelegate m_delegate;
};

double oneLineHeight()
{
    return ChatTextLayout(QStringLiteral("x")).size().height();
}

} // namespace

TEST_F(Chat, RowsBySenderRole)
{
    struct Case
    {
        qint64 role;
        bool own;
        QString name;
    };
    const QList<Case> cases{{0, false, "老师"}, {3, false, "课程顾问"}, {7, false, ""}, {1, true, ""}};
    for (const Case &c : cases)
        receive(KoMessageModel::messageModelWithMsgType(c.role, QStringLiteral("同学好")));
    ASSERT_EQ(m_chat->cells().size(), cases.size());
    const double h = ChatTextLayout(QStringLiteral("同学好")).size().height();
    for (int i = 0; i < cases.size(); ++i) {
        KoBaseMessageCell *cell = m_chat->cells()[i];
        SCOPED_TRACE(cases[i].role);
        if (cases[i].own) {
            EXPECT_NE(qobject_cast<KoMeMessageCell *>(cell), nullptr);
            EXPECT_EQ(cell->height(), qRound(h + 45));
            EXPECT_EQ(cell->avatarRect(), QRectF(265, 15, 30, 30));
            EXPECT_EQ(cell->textRect().right(), 250);
        } else {
            auto *other = qobject_cast<KoOtherMessageCell *>(cell);
            ASSERT_NE(other, nullptr);
            EXPECT_EQ(other->nameL()->text(), cases[i].name);
            EXPECT_EQ(cell->height(), qRound(h + 57));
            EXPECT_EQ(cell->textRect().topLeft(), QPointF(50, 37));
        }
        EXPECT_EQ(cell->bubbleRect(), cell->textRect().adjusted(-10, -10, 10, 10));
    }
}

TEST_F(Chat, LongLinesWrapWithinTheWidthAndTheRowGrows)
{
    const QString words = QString(QStringLiteral("wrap me ")).repeated(25);
    const QString oneWord(120, u'w');
    const QString markup = QStringLiteral("<img src=x>");
    for (const QString &text : {words, oneWord}) {
        receive(KoMessageModel::messageModelWithMsgType(0, text));
        const KoMessageModel &model = m_chat->messages().last();
        EXPECT_LE(model.msgSize().width(), 132);
        EXPECT_GT(model.msgSize().height(), 3 * oneLineHeight());
        EXPECT_EQ(model.cellHeight(), model.msgSize().height() + 57);
    }
    // Markup is text: shown as its characters, on one line.
    receive(KoMessageModel::messageModelWithMsgType(0, markup));
    EXPECT_EQ(m_chat->messages().last().msg(), markup);
    EXPECT_EQ(m_chat->messages().last().msgSize().height(), oneLineHeight());
    EXPECT_GT(m_chat->messages().last().msgSize().width(), 40);
    // An empty line keeps the fixed text part.
    receive(KoMessageModel::messageModelWithMsgType(1, QString()));
    EXPECT_EQ(m_chat->messages().last().cellHeight(), 25 + 29 + 10);
}

TEST_F(Chat, EachNewLineIsScrolledIntoView)
{
    for (int i = 0; i < 20; ++i)
        receive(KoMessageModel::messageModelWithMsgType(i % 2, QStringLiteral("行 %1").arg(i)));
    QScrollBar *bar = m_chat->scrollView()->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    const QWidget *last = m_chat->cells().last();
    const QPoint lastBottom = last->mapTo(m_chat->scrollView()->viewport(), QPoint(0, last->height()));
    EXPECT_EQ(lastBottom.y(), m_chat->scrollView()->viewport()->height());
}

TEST_F(Chat, SendingBuildsTheChatCommandAndShowsTheLineOnTheRight)
{
    m_room.correctTimeWith(90000);
    const qint64 clock = m_room.timeStampNUM();
    struct Case
    {
        QString text;
        bool sent;
    };
    for (const Case &c : {Case{"", false}, Case{"   ", true}, Case{"看黑板\n第二行", true}}) {
        const int before = int(m_chat->messages().size());
        m_chat->chatToolBar()->sendMessage(c.text);
        EXPECT_EQ(m_chat->messages().size() - before, c.sent ? 1 : 0);
        if (!c.sent)
            continue;
        const QJsonObject command = ChannelCommands::parseObject(m_delegate.commands.last()).value();
        EXPECT_EQ(command.value("methodtype").toString(), "IM");
        const QJsonObject param = ChannelCommands::parseObject(command.value("methodparam").toString()).value();
        EXPECT_EQ(param.value("msg").toString(), c.text);
        EXPECT_EQ(param.value("role").toInt(), 1);
        EXPECT_EQ(qint64(param.value("time").toDouble()), clock);
        EXPECT_TRUE(m_chat->messages().last().isOwn());
        EXPECT_EQ(m_chat->messages().last().msg(), c.text);
    }
    EXPECT_EQ(m_delegate.commands.size(), 2);
    EXPECT_EQ(m_delegate.boxWhenSent, (QStringList{"", ""}));

    // Without a delegate the line still shows.
    m_chat->setDelegate(nullptr);
    m_chat->chatToolBar()->sendMessage(QStringLiteral("独白"));
    EXPECT_EQ(m_chat->messages().last().msg(), QStringLiteral("独白"));
    EXPECT_EQ(m_delegate.commands.size(), 2);
}

TEST_F(Chat, ReturnSendsWithoutALineBreakAndCtrlReturnAddsOne)
{
    type(QStringLiteral("你好"));
    QTest::keyClick(input(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(input()->toPlainText(), QStringLiteral("你好\n"));
    EXPECT_TRUE(m_delegate.commands.isEmpty());
    QTest::keyClick(input(), Qt::Key_Return);
    EXPECT_EQ(input()->toPlainText(), QString());
    ASSERT_EQ(m_chat->messages().size(), 1);
    EXPECT_EQ(m_chat->messages().last().msg(), QStringLiteral("你好\n"));
    type(QStringLiteral("再见"));
    QTest::keyClick(input(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(m_chat->messages().last().msg(), QStringLiteral("再见"));
    QTest::keyClick(input(), Qt::Key_Return); // empty: nothing
    EXPECT_EQ(m_chat->messages().size(), 2);
}

TEST(ChatLayout, HostileLinesAreBoundedElidedAndStillWrapFully)
{
    const QChar ellipsis(0x2026);
    struct Case
    {
        const char *name;
        QString text;
        bool elided;
    };
    const QList<Case> cases{
        {"no spaces", QString(1000000, u'w'), true},
        {"newlines", QString(1000000, u'\n'), true},
        {"paragraph separators", QString(1000000, QChar::ParagraphSeparator), true},
        {"no-break spaces", QStringLiteral("a\u00a0").repeated(500000), true},
        {"ideographs", QString(1000000, u'汉'), true},
        {"longest shown", QString(ChatTextLayout::kMaxShownUnits, u'w'), false},
        {"most breaks shown", QString(ChatTextLayout::kMaxShownBreaks, u'\n') + "x", false},
    };
    const double lineHeight = oneLineHeight();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ChatTextLayout layout(c.text);
        if (c.elided) {
            EXPECT_LE(layout.shownText().size(), ChatTextLayout::kMaxShownUnits + 1);
            EXPECT_EQ(layout.shownText().back(), ellipsis);
            EXPECT_TRUE(c.text.startsWith(layout.shownText().chopped(1)));
        } else {
            EXPECT_EQ(layout.shownText(), c.text);
        }
        EXPECT_LE(layout.size().width(), ChatTextLayout::kMaxWidth);
        // At most one line per shown unit: a row stays far below a widget's
        // largest height.
        EXPECT_LE(layout.size().height(), (ChatTextLayout::kMaxShownUnits + 1) * lineHeight);
    }

    // A long word fills every line it breaks over, as an unbroken layout
    // would: no short lines where the word was given places to break.
    const QString word(300, u'w');
    const int perLine = int(ChatTextLayout::kMaxWidth / QFontMetricsF(ChatTextLayout::font()).horizontalAdvance(u'w'));
    EXPECT_EQ(ChatTextLayout(word).lineCount(), (word.size() + perLine - 1) / perLine);
    EXPECT_EQ(ChatTextLayout(QStringLiteral("看 ") + word).lineCount(), 1 + (word.size() + perLine - 1) / perLine);
    // A character outside the basic plane is never split from its pair.
    const QString emoji = QStringLiteral("\U0001F600").repeated(ChatTextLayout::kMaxShownUnits);
    const QString shown = ChatTextLayout(emoji).shownText();
    EXPECT_FALSE(shown.chopped(1).back().isHighSurrogate());
}

// A line is drawn one laid-out line at a time: the picture is the one the
// whole text laid out at once gives, in every script.
TEST(ChatLayout, DrawnLineByLineAsTheWholeTextLaysOut)
{
    const QStringList texts{
        QStringLiteral("wrap me please ").repeated(30),
        QStringLiteral("请看黑板上的第二题，").repeated(20) + QStringLiteral("\n第二行\n\n") + QStringLiteral("好 ").repeated(20),
        QStringLiteral("สวัสดีครับ นักเรียน ทุกคน ").repeated(10),
        QStringLiteral("مرحبا بالطلاب ").repeated(15),
        QStringLiteral("\U0001F600 ok ").repeated(20),
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.left(10).toStdString());
        const ChatTextLayout layout(text);
        const QSize size(int(ChatTextLayout::kMaxWidth) + 20, int(layout.size().height()) + 20);
        QImage drawn(size, QImage::Format_RGB32);
        drawn.fill(Qt::white);
        {
            QPainter painter(&drawn);
            layout.draw(&painter, QPointF(10, 10));
        }
        QTextLayout whole(QString(text).replace(u'\n', QChar::LineSeparator), ChatTextLayout::font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        whole.setTextOption(option);
        qreal y = 0;
        whole.beginLayout();
        for (QTextLine line = whole.createLine(); line.isValid(); line = whole.createLine()) {
            line.setLineWidth(ChatTextLayout::kMaxWidth);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        whole.endLayout();
        EXPECT_EQ(whole.lineCount(), layout.lineCount());
        QImage expected(size, QImage::Format_RGB32);
        expected.fill(Qt::white);
        QPainter painter(&expected);
        whole.draw(&painter, QPointF(10, 10));
        painter.end();
        EXPECT_TRUE(drawn == expected);
    }
}

TEST_F(Chat, AHugeLineShowsBoundedAndTheLinesAfterItStayInTheTable)
{
    receive(KoMessageModel::messageModelWithMsgType(0, QString(1000000, u'\n')));
    receive(KoMessageModel::messageModelWithMsgType(0, QString(1000000, u'w')));
    receive(KoMessageModel::messageModelWithMsgType(0, QStringLiteral("后来的一行")));
    EXPECT_LE(m_chat->messages().first().msg().size(), ChatTextLayout::kMaxShownUnits + 1);
    const QWidget *last = m_chat->cells().last();
    EXPECT_LE(last->geometry().bottom() + 1, last->parentWidget()->height());
    EXPECT_EQ(last->height(), qRound(ChatTextLayout(QStringLiteral("后来的一行")).size().height() + 57));
    QScrollBar *bar = m_chat->scrollView()->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());
    const QPoint lastBottom = last->mapTo(m_chat->scrollView()->viewport(), QPoint(0, last->height()));
    EXPECT_EQ(lastBottom.y(), m_chat->scrollView()->viewport()->height());
}

TEST_F(Chat, TheInputBoxHoldsAtMostTheLongestShownLine)
{
    const qsizetype limit = ChatTextLayout::kMaxShownUnits;
    // Pasted: cut before it reaches the box.
    QGuiApplication::clipboard()->setText(QString(1000000, u'w'));
    type(QStringLiteral("ab"));
    input()->moveCursor(QTextCursor::Start);
    input()->paste();
    EXPECT_EQ(input()->toPlainText().size(), limit);
    EXPECT_TRUE(input()->toPlainText().endsWith(QStringLiteral("wab")));
    // Typed at the limit: nothing more goes in.
    QTest::keyClick(input(), Qt::Key_X);
    QTest::keyClick(input(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(input()->toPlainText().size(), limit);
    EXPECT_FALSE(input()->toPlainText().contains(u'x'));
    // Set whole: cut at its end; the line sent is shown whole.
    type(QString(limit + 5, u'汉'));
    EXPECT_EQ(input()->toPlainText(), QString(limit, u'汉'));
    QTest::keyClick(input(), Qt::Key_Return);
    EXPECT_EQ(m_chat->messages().last().msg(), QString(limit, u'汉'));
}

TEST_F(Chat, OnlyTheNewestRowsAreKeptAndTheyStayInOrderFromTheTop)
{
    // One past the most kept: the oldest go together.
    const int received = KoChatAreaView::kMaxRows + 1;
    const int dropped = KoChatAreaView::kDroppedRows;
    for (int i = 0; i < received; ++i)
        receive(KoMessageModel::messageModelWithMsgType(i % 2, i == dropped ? QString(800, u'\n') : QString::number(i)));
    ASSERT_EQ(m_chat->messages().size(), received - dropped);
    ASSERT_EQ(m_chat->cells().size(), received - dropped);
    EXPECT_EQ(m_chat->messages().first().msg().count(u'\n'), ChatTextLayout::kMaxShownBreaks);
    EXPECT_EQ(m_chat->messages().last().msg(), QString::number(received - 1));
    int top = 0;
    for (const KoBaseMessageCell *cell : m_chat->cells()) {
        ASSERT_EQ(cell->y(), top);
        top += cell->height();
    }
    const QWidget *table = m_chat->cells().first()->parentWidget();
    EXPECT_EQ(table->height(), top);
    QScrollBar *bar = m_chat->scrollView()->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(Chat, TallLinesAreDroppedBeforeTheListPassesItsHeight)
{
    // The tallest line: every break, then ideographs a few to a line.
    const QString tallest = QStringLiteral("汉\n").repeated(ChatTextLayout::kMaxShownBreaks)
        + QString(ChatTextLayout::kMaxShownUnits, u'汉');
    int received = 0;
    while (received < KoChatAreaView::kMaxRows && m_chat->messages().size() == received)
        receive(KoMessageModel::messageModelWithMsgType(0, tallest + QString::number(received++)));
    ASSERT_LT(m_chat->messages().size(), received) << "no line was dropped";
    EXPECT_LT(received, KoChatAreaView::kMaxRows);
    const QWidget *last = m_chat->cells().last();
    EXPECT_LE(last->parentWidget()->height(), KoChatAreaView::kMaxRowsHeight + last->height());
    EXPECT_EQ(last->geometry().bottom() + 1, last->parentWidget()->height());
}

namespace {

// Characters outside the basic plane from the first one on.
QString rareCharacters(char32_t first, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QString::fromUcs4(std::u32string(1, first + i).data(), 1);
    return text;
}

// Lines a peer may send, each of 10,000 units and different from the last,
// of kHostileKinds kinds in turn.
constexpr int kHostileKinds = 9;
QString hostileLine(int i)
{
    const QString number = QString::number(i);
    const QString kinds[kHostileKinds] = {
        QStringLiteral("第 %1 行 long words and 汉字 ").arg(i).repeated(500),
        QStringLiteral("สวัสดีครับนักเรียนทุกคน").repeated(500),
        QStringLiteral("a") + QString(9999, QChar(0x0301)),
        QString(10000, u'w'),
        QStringLiteral("\U0001F600").repeated(5000),
        QStringLiteral("مرحبا بالطلاب ").repeated(800),
        QStringLiteral("नमस्ते छात्रों ").repeated(700),
        // Characters few fonts have, or none: new ones in every such line.
        rareCharacters(0x20000 + i * 97, 5000),
        rareCharacters(0xF0000 + i * 97, 5000),
    };
    const QString &kind = kinds[i % kHostileKinds];
    return number + kind.left(ChatTextLayout::kMaxShownUnits - number.size());
}

// Whether the newest row is drawn where the student sees the bottom of the
// list, its bubble with the text in it as the row alone draws it.
void expectNewestRowOnScreen(KoChatAreaView *chat)
{
    KoBaseMessageCell *newest = chat->cells().last();
    QWidget *viewport = chat->scrollView()->viewport();
    const QRect inViewport(newest->mapTo(viewport, QPoint(0, 0)), newest->size());
    ASSERT_EQ(inViewport.bottom(), viewport->height() - 1);
    // The part of the bubble in view (the scroll bar may cover the row's edge).
    const QRect bubble = newest->bubbleRect().toRect().intersected(viewport->rect().translated(-inViewport.topLeft()));
    ASSERT_GT(bubble.height(), 20);
    const QImage screen = chat->grab(QRect(viewport->mapTo(chat, bubble.topLeft() + inViewport.topLeft()), bubble.size())).toImage();
    const QImage row = newest->grab(bubble).toImage();
    EXPECT_TRUE(screen.convertToFormat(QImage::Format_RGB32) == row.convertToFormat(QImage::Format_RGB32))
        << "the newest row is not what the list shows at the bottom";
    int dark = 0;
    for (int y = 0; y < row.height(); ++y)
        for (int x = 0; x < row.width(); ++x)
            dark += qGray(row.pixel(x, y)) < 100;
    EXPECT_GT(dark, 20) << "no text drawn in the newest row";
}

} // namespace

// A burst of 600 long lines, each queued to the main thread as the signaling
// thread hands it over: the main thread lays out and draws none of them, it
// never works more than 100 ms between two ticks of a timer (its CPU time, so
// a loaded machine does not count), and the newest line shows at the bottom.
TEST_F(Chat, ABurstOfLongLinesNeverHoldsTheWindow)
{
    // The window as the lesson shows it before the burst: drawn, with a row.
    receive(KoMessageModel::messageModelWithMsgType(0, QStringLiteral("ok")));
    m_chat->grab();
    constexpr int kLines = 600;
    // Made before the burst: the probe measures only the chat.
    QList<KoMessageModel> lines;
    for (int i = 0; i < kLines; ++i)
        lines << KoMessageModel::messageModelWithMsgType(0, hostileLine(i));
    const QString newest = ChatTextLayout::boundedText(lines.last().msg());
    for (const KoMessageModel &line : std::as_const(lines))
        QMetaObject::invokeMethod(m_chat, [this, line] { m_chat->receivedMsg(line); }, Qt::QueuedConnection);
    const quint64 mainThreadTextsBefore = ChatTextLayout::workOnThisThread();
    MainThreadProbe probe;
    ASSERT_TRUE(waitUntil([&] { return !m_chat->messages().isEmpty() && m_chat->messages().last().msg() == newest; }, 120000));
    probe.stop();
    RecordProperty("longestChargedMs", std::to_string(probe.longestChargedMs()));
    EXPECT_EQ(ChatTextLayout::workOnThisThread() - mainThreadTextsBefore, 0u)
        << "texts laid out or drawn on the main thread during the burst";
#ifndef VANTIKO_SANITIZED
    // A sanitizer makes the main thread's own work several times longer: the
    // bound is left to the plain build, and the count above still holds.
    EXPECT_LE(probe.longestWorkMs(), 100);
#endif
    EXPECT_EQ(m_chat->messages().size(), m_chat->cells().size());
    EXPECT_LE(m_chat->messages().size(), KoChatAreaView::kMaxRows);
    expectNewestRowOnScreen(m_chat);
}

// Whatever a peer sends, the kept lines hold well under 32 MiB, and each still
// shows as laid out.
TEST_F(Chat, KeptLinesHoldLittleMemory)
{
    // The fonts of every kind, loaded before measuring.
    for (int i = 0; i < kHostileKinds; ++i)
        ChatTextLayout(hostileLine(i)).size();
    malloc_trim(0);
    const size_t before = mallinfo2().uordblks;
    for (int i = 0; i < 500; ++i)
        m_chat->receivedMsg(KoMessageModel::messageModelWithMsgType(i % 5, hostileLine(i)));
    ASSERT_TRUE(waitUntil([&] { return m_chat->pendingLineCount() == 0 && m_chat->messages().size() > 0; }, 120000));
    m_chat->grab();
    const double heldMiB = double(qint64(mallinfo2().uordblks) - qint64(before)) / (1024 * 1024);
    EXPECT_LT(heldMiB, 32);
    ASSERT_EQ(m_chat->messages().size(), 500);
    EXPECT_EQ(m_chat->messages().last().msg(), ChatTextLayout::boundedText(hostileLine(499)));
    expectNewestRowOnScreen(m_chat);
}

// The student's line sent while more received lines wait than the list keeps
// is never dropped before it shows: it is drawn at the bottom of the list, with
// its mark of a line not delivered, when its turn comes.
TEST_F(Chat, TheStudentsOwnLineShowsHoweverManyReceivedLinesWait)
{
    for (int i = 0; i < 10; ++i) // the list scrolls from here on
        receive(KoMessageModel::messageModelWithMsgType(0, QStringLiteral("早 %1").arg(i)));
    m_chat->receivedMsg(KoMessageModel::messageModelWithMsgType(0, QStringLiteral("第一行")));
    type(QStringLiteral("我的问题"));
    QTest::keyClick(input(), Qt::Key_Return);
    ASSERT_EQ(m_delegate.commands.size(), 1);
    const qint64 own = m_chat->sendingLine();
    m_chat->markDelivery(own, KoMessageModel::Delivery::Undelivered);
    for (int i = 0; i < KoChatAreaView::kMaxRows + 100; ++i)
        m_chat->receivedMsg(KoMessageModel::messageModelWithMsgType(0, QStringLiteral("第 %1 行").arg(i)));

    // Looked at each time the list scrolls to a new row, as it is drawn.
    int seen = 0;
    QObject watcher;
    QObject::connect(m_chat->scrollView()->verticalScrollBar(), &QScrollBar::valueChanged, &watcher, [&] {
        KoBaseMessageCell *newest = m_chat->cells().last();
        if (newest->messageModel().sentLine() != own)
            return;
        ++seen;
        EXPECT_EQ(newest->messageModel().msg(), QStringLiteral("我的问题"));
        expectNewestRowOnScreen(m_chat);
        const QRectF mark = newest->undeliveredMarkRect(); // its left part: the middle holds a white "!"
        const QPoint markLeft = newest->mapTo(m_chat, QPointF(mark.left() + 4, mark.center().y()).toPoint());
        const QColor seenColor = m_chat->grab().toImage().pixelColor(markLeft);
        EXPECT_LT(std::abs(seenColor.red() - KoBaseMessageCell::kUndeliveredColor.red()), 30);
        EXPECT_LT(std::abs(seenColor.green() - KoBaseMessageCell::kUndeliveredColor.green()), 30);
    });
    ASSERT_TRUE(waitUntil([&] { return m_chat->pendingLineCount() == 0; }, 60000));
    EXPECT_EQ(seen, 1) << "the student's line never showed";
    EXPECT_EQ(m_chat->messages().last().msg(), QStringLiteral("第 %1 行").arg(KoChatAreaView::kMaxRows + 99));
}

namespace {

constexpr char kScaleChildVariable[] = "VANTIKO_CHAT_SCALE_CHILD";

// Counts the paints of the widgets it watches and when the last one came.
class PaintCounter : public QObject
{
public:
    void watch(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints[watched];
            sinceLast.start();
        }
        return false;
    }
    QHash<QObject *, int> paints;
    QElapsedTimer sinceLast;
};

// A line of the given number of rows, of Latin text (19 pixels a row) or of
// Chinese (24).
QString lineOfRows(int rows, bool chinese)
{
    QStringList parts;
    for (int i = 1; i <= rows; ++i)
        parts << (chinese ? QStringLiteral("第 %1 行，共 %2 行") : QStringLiteral("row %1 of %2")).arg(i).arg(rows);
    return parts.join(u'\n');
}

} // namespace

// At whole and fractional display scales, a row's picture from the worker
// covers its text: rows of one to six lines are each drawn with their last
// line, and once drawn the idle chat paints nothing more.
TEST(ChatAtScale, EachRowIsDrawnOnceAndTheIdleViewPaintsNoMore)
{
    if (qEnvironmentVariableIsSet(kScaleChildVariable))
        GTEST_SKIP() << "the scaled child runs only its own test";
    for (const char *scale : {"1.25", "1.5", "1.75", "2"}) {
        SCOPED_TRACE(scale);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kScaleChildVariable), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scale));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ChatAtScaleChild.*")});
        ASSERT_TRUE(child.waitForFinished(120000));
        const QString output = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    }
}

TEST(ChatAtScaleChild, RowsOfOneToSixLines)
{
    if (!qEnvironmentVariableIsSet(kScaleChildVariable))
        GTEST_SKIP() << "run by ChatAtScale with a display scale set";
    KoUserAgroaInfo room{[] { return qint64(0); }};
    KoUserAgroaInfo::setSharedForTests(&room);
    std::unique_ptr<KoChatAreaView> chat(create<KoChatAreaView>());
    chat->setGeometry(0, 0, 300, 2000); // tall enough for every row
    chat->show();
    ASSERT_EQ(chat->devicePixelRatioF(), qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
    for (int rows = 1; rows <= 6; ++rows) {
        chat->receivedMsg(KoMessageModel::messageModelWithMsgType(0, lineOfRows(rows, false)));
        chat->receivedMsg(KoMessageModel::messageModelWithMsgType(1, lineOfRows(rows, true)));
    }
    ASSERT_TRUE(waitUntil([&] { return chat->pendingLineCount() == 0; }));
    PaintCounter counter;
    QList<KoBaseMessageCell *> inView;
    const QRect viewport = chat->scrollView()->viewport()->rect();
    for (KoBaseMessageCell *cell : chat->cells()) {
        if (viewport.contains(QRect(cell->mapTo(chat->scrollView()->viewport(), QPoint(0, 0)), cell->size()))) {
            inView << cell;
            counter.watch(cell);
        }
    }
    ASSERT_EQ(inView.size(), chat->cells().size()) << "a row is not wholly in view";
    // Each row is asked to draw itself. An update of the chat would draw only
    // what its rows leave uncovered: they are opaque, and the window keeps
    // their pixels unless a change of the list's size or place is pending.
    for (KoBaseMessageCell *cell : std::as_const(inView))
        cell->update();
    ASSERT_TRUE(waitUntil([&] { return counter.paints.size() == inView.size(); })) << "a row in view was never painted";
    const bool idle = waitUntil([&] { return counter.sinceLast.elapsed() > 1000; }, 10000);
    for (KoBaseMessageCell *cell : std::as_const(inView))
        EXPECT_LE(counter.paints.value(cell), 3) << cell->messageModel().msg().count(u'\n') + 1 << " lines painted again and again";
    ASSERT_TRUE(idle) << "the chat kept painting while idle";

    // Each row shows its last line: the picture reaches the text's bottom.
    const double lineHeight = oneLineHeight();
    for (KoBaseMessageCell *cell : std::as_const(inView)) {
        const QRectF text = cell->textRect();
        const QImage lastLine = cell->grab(QRectF(text.left(), text.bottom() - lineHeight, text.width(), lineHeight).toAlignedRect()).toImage();
        int dark = 0;
        for (int y = 0; y < lastLine.height(); ++y)
            for (int x = 0; x < lastLine.width(); ++x)
                dark += qGray(lastLine.pixel(x, y)) < 100;
        EXPECT_GT(dark, 20) << "the last of " << cell->messageModel().msg().count(u'\n') + 1 << " lines is not drawn";
    }
    chat.reset();
    KoUserAgroaInfo::setSharedForTests(nullptr);
}

// A colour emoji in the student's own (green) bubble shows in its own colours.
TEST_F(Chat, AColourGlyphKeepsItsColoursOnTheStudentsBubble)
{
    const QString sun = QStringLiteral("\U0001F31E"); // in the colour emoji font only
    ASSERT_TRUE(QFontDatabase::families().contains(QStringLiteral("Noto Color Emoji"))) << "no colour emoji font: run scripts/setup";
    receive(KoMessageModel::messageModelWithMsgType(1, sun.repeated(3)));
    KoBaseMessageCell *own = m_chat->cells().last();
    ASSERT_NE(qobject_cast<KoMeMessageCell *>(own), nullptr);
    const QImage shown = own->grab(own->textRect().toAlignedRect()).toImage();
    // The sun's yellow, as the emoji draws it on white.
    int yellow = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            yellow += c.red() > 220 && c.green() > 160 && c.blue() < 90;
        }
    EXPECT_GT(yellow, 50) << "the emoji is tinted by the bubble";
}
