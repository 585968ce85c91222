#include "SideWindowsFixture.h"

#include "ApiTestServer.h"
#include "DevServiceProcess.h"
#include "feedback/KoFeedbackViewController.h"
#include "feedback/KoMYButton.h"
#include "foundation/KoGeneralMethod.h"
#include "network/NetworkClient.h"
#include "session/UserManager.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QJsonArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

namespace {

const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80");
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
    OpenFeedback()
        : controller(new KoFeedbackViewController)
    {
        controller->view()->show();
        controller->textView()->setFocus();
    }
    std::unique_ptr<KoFeedbackViewController> controller;
};

enum class Entry { Typed, Pasted, InputMethod };

// One key press per character, as a keyboard sends them (an emoji is one press
// carrying two UTF-16 units).
void type(QWidget *widget, const QString &text)
{
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype units = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text.mid(i, units));
        QCoreApplication::sendEvent(widget, &press);
        i += units;
    }
}

void enter(QPlainTextEdit *edit, const QString &text, Entry how)
{
    switch (how) {
    case Entry::Typed:
        type(edit, text);
        break;
    case Entry::Pasted:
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
    const QList<Case> cases = {
        {"one past the limit", QString(140, 'a'), QStringLiteral("b"), "140", kRed},
        {"an emoji over the limit", QString(139, 'a'), kEmoji, "139", kRed},
        {"an emoji that fits", QString(138, 'a'), kEmoji, "140", kGrey},
        {"a long text at once", QString(), QString(300, QChar(0x4E2D)), "140", kRed},
        {"short", QString(), QStringLiteral("很好"), "2", kGrey},
    };
    for (const Entry how : {Entry::Typed, Entry::Pasted, Entry::InputMethod}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " / entry " << int(how));
            OpenFeedback open;
            KoFeedbackViewController *feedback = open.controller.get();
            feedback->textView()->setPlainText(c.start);
            feedback->textView()->moveCursor(QTextCursor::End);
            enter(feedback->textView(), c.added, how);
            const QString text = feedback->textView()->toPlainText();
            EXPECT_EQ(QString::number(text.size()), c.count);
            EXPECT_TRUE(text.isEmpty() || !text.back().isHighSurrogate());
            EXPECT_EQ(feedback->labelCount()->text(), c.count);
            EXPECT_EQ(colorOf(feedback->labelCount()), c.color);
            EXPECT_EQ(colorOf(feedback->labelCountMax()), c.color);
            EXPECT_EQ(feedback->textView()->textCursor().position(), text.size());
            EXPECT_TRUE(feedback->commitButton()->isEnabled());
            EXPECT_EQ(feedback->commitButton()->backgroundColor(), KoFeedbackViewController::kActiveBackground);
            EXPECT_FALSE(feedback->labelPlaceHolder()->isVisible());
        }
    }
}

TEST(FeedbackCounting, ShorteningTurnsTheCountersGreyAndEmptyingDisablesTheButton)
{
    OpenFeedback open;
    KoFeedbackViewController *feedback = open.controller.get();
    EXPECT_FALSE(feedback->commitButton()->isEnabled());
    EXPECT_TRUE(feedback->labelPlaceHolder()->isVisible());
    EXPECT_EQ(feedback->labelCount()->text(), "0");

    feedback->textView()->setPlainText(QString(141, 'a'));
    EXPECT_EQ(colorOf(feedback->labelCount()), kRed);
    QTest::keyClick(feedback->textView(), Qt::Key_Backspace);
    EXPECT_EQ(feedback->labelCount()->text(), "139");
    EXPECT_EQ(colorOf(feedback->labelCount()), kGrey);
    EXPECT_EQ(colorOf(feedback->labelCountMax()), kGrey);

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
            QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, text->viewport()->rect().bottomRight());
            break;
        case Between::ToTheStart:
            QTest::keyClick(text, Qt::Key_Home, Qt::ControlModifier);
            break;
        }
        if (c.how == Entry::Pasted) {
            QGuiApplication::clipboard()->setText(c.entry);
            QTest::keyClick(text, Qt::Key_V, Qt::ControlModifier);
        } else if (c.how == Entry::Typed) {
            QTest::keyClicks(text, c.entry);
        } else {
            enter(text, c.entry, c.how);
        }
        ASSERT_EQ(text->toPlainText(), c.kept);

        QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(text->toPlainText(), c.afterUndo);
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
    EXPECT_EQ(feedback->view()->size(), QSize(600, 400));
    EXPECT_EQ(feedback->textViewBack()->geometry(), QRect(20, 40, 560, 280));
    EXPECT_EQ(feedback->textView()->geometry(), QRect(10, 10, 540, 270));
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
    const auto inTextView = [text](QWidget *widget) {
        return QRect(widget->parentWidget()->mapTo(text, widget->pos()), widget->size());
    };
    for (const int lines : {1, 30}) {
        SCOPED_TRACE(lines);
        text->setPlainText(QStringLiteral("很好\n").repeated(lines).left(139));
        QCoreApplication::processEvents();
        QScrollBar *bar = text->verticalScrollBar();
        EXPECT_EQ(bar->isVisibleTo(text), lines == 30);
        for (QLabel *counter : {feedback->labelCount(), feedback->labelCountMax()}) {
            const QRect counterRect = inTextView(counter);
            EXPECT_FALSE(counterRect.intersects(text->viewport()->geometry())) << counterRect.x();
            if (bar->isVisibleTo(text))
                EXPECT_FALSE(counterRect.intersects(inTextView(bar))) << counterRect.x();
        }
        EXPECT_EQ(inTextView(feedback->labelCountMax()).bottom() + 1, text->height() - 5);
        const int barWidth = bar->isVisibleTo(text) ? bar->width() : 0;
        EXPECT_EQ(inTextView(feedback->labelCountMax()).right() + 1, text->width() - barWidth);
    }
}

namespace {

class FeedbackSubmit : public SideWindowsFixture
{
protected:
    void TearDown() override
    {
        NetworkClient::resetForTesting();
        SideWindowsFixture::TearDown();
    }

    // The Feedback window over the main screen, as the menu opens it.
    KoFeedbackViewController *openFeedbackWindow()
    {
        auto *screen = openMainScreen(new MainViewController);
        screen->naviMenuClickIndex(0);
        const QList<KoBaseViewController *> open = openModalControllers();
        return open.size() == 1 ? qobject_cast<KoFeedbackViewController *>(open.first()) : nullptr;
    }
};

// Holds every request until the test lets the answers go.
class LateServer
{
public:
    LateServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                m_held.append(socket);
        });
    }
    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort())); }
    qsizetype heldRequests() const { return m_held.size(); }
    void answerNow()
    {
        const QByteArray body = R"({"hasError":0,"code":0,"message":"","data":{}})";
        for (QTcpSocket *socket : std::as_const(m_held)) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            socket->flush();
        }
    }

private:
    QTcpServer m_server;
    QList<QTcpSocket *> m_held;
};

} // namespace

TEST_F(FeedbackSubmit, ADoubleClickStoresOneWholeTextWithTheSystemAndVersion)
{
    DevServiceProcess service;
    QString error;
    ASSERT_TRUE(service.start(&error)) << error.toStdString();
    const QString token = service.login();
    UserManager::sharedManager().setToken(token);
    NetworkClient::shareClient().setBaseUrl(service.url(QStringLiteral("/")));

    KoFeedbackViewController *feedback = openFeedbackWindow();
    ASSERT_TRUE(feedback);
    // The answer is awaited here; the close on time has a test of its own.
    feedback->setDismissDelayMs(kWebTimeoutMs);
    feedback->textView()->setFocus();
    type(feedback->textView(), QString(139, 'a'));
    enter(feedback->textView(), kEmoji, Entry::Pasted);
    // A double click: two clicks in quick succession.
    QTest::mouseClick(feedback->commitButton(), Qt::LeftButton);
    QTest::mouseClick(feedback->commitButton(), Qt::LeftButton);
    EXPECT_FALSE(feedback->commitButton()->isEnabled());

    ASSERT_TRUE(waitUntil([&] { return !toastTexts(feedback->view()).isEmpty(); }, kWebTimeoutMs));
    EXPECT_EQ(toastTexts(feedback->view()), QStringList{"感谢您的反馈！"});
    const QJsonArray stored = service.get(QStringLiteral("__control/feedback")).json().value("feedback").toArray();
    ASSERT_EQ(stored.size(), 1);
    const QJsonObject text = stored.first().toObject();
    EXPECT_EQ(text.value("content").toString(), QString(139, 'a'));
    EXPECT_EQ(text.value("osName").toString(), "OSX");
    EXPECT_EQ(text.value("version").toString(), KoGeneralMethod::getAppVersion());
}

TEST_F(FeedbackSubmit, WithoutAVersionOnlyAToastAppearsAndNothingIsSent)
{
    ApiTestServer server;
    NetworkClient::shareClient().setBaseUrl(server.baseUrl());
    KoFeedbackViewController *feedback = openFeedbackWindow();
    ASSERT_TRUE(feedback);
    feedback->setAppVersion(QString());
    feedback->setDismissDelayMs(0);
    type(feedback->textView(), QStringLiteral("很好"));
    feedback->commitButton()->click();
    EXPECT_EQ(toastTexts(feedback->view()), QStringList{"请稍后再试"});
    QTest::qWait(50);
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(openModalControllers(), QList<KoBaseViewController *>{feedback});
}

TEST_F(FeedbackSubmit, TheWindowClosesAtItsTimeAndAnAnswerThatComesLaterDoesNothing)
{
    LateServer late;
    NetworkClient::shareClient().setBaseUrl(late.baseUrl());
    QPointer<KoFeedbackViewController> feedback = openFeedbackWindow();
    ASSERT_TRUE(feedback);
    feedback->setDismissDelayMs(100);
    QPointer<QWidget> window = feedback->view()->window();
    QPointer<QWidget> mainView = mainWindow->contentViewController()->view();
    type(feedback->textView(), QStringLiteral("很好"));
    feedback->commitButton()->click();
    ASSERT_TRUE(waitUntil([&] { return late.heldRequests() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return window.isNull() && feedback.isNull(); }));

    late.answerNow();
    QTest::qWait(200);
    EXPECT_TRUE(openModalControllers().isEmpty());
    ASSERT_TRUE(mainView);
    EXPECT_TRUE(toastTexts(mainView).isEmpty()) << "the answer found no window to speak in";
}
