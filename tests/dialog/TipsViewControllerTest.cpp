/*
 * Exercises KoTipsViewController as presented in a KoModalWindow: its default look, the button
 * tags 1..n passed to the click callback, and the ways it can close. Escape and the window close
 * report tag 0 unless the close button is turned off, and a subclass can keep the dialog open
 * after a click. Windows are released with deleteLater, so the tests pump deferred deletions while
 * waiting. The fixture shows a presenter widget for each test, and present() hooks a callback that
 * collects every reported tag.
 */
#include "TestSupport.h"
#include "ui/BackgroundColor.h"
#include "ui/KoBaseButton.h"
#include "ui/KoGradientView.h"
#include "ui/KoLabel.h"
#include "ui/KoModalWindow.h"
#include "ui/KoTipsViewController.h"
#include "ui/WindowEvents.h"

#include <QCloseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Windows are released with deleteLater(); outside a running event loop the
// test delivers those deletions itself.
bool waitUntilReleased(const std::function<bool()> &released)
{
    // Deferred deletions are delivered on every poll, because waitUntil alone would not release a
    // deleteLater'd window.
    return waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return released();
    });
}

// Keeps the dialog open after a button, as the upgrade notice does.
class StayingTips : public KoTipsViewController
{
public:
    // Reports the tag but skips the base handling, so the dialog stays open after a click.
    void btnClick(KoBaseButton *button) override { reportClick(button->tag()); }

protected:
    void setUpWindow() override
    {
        KoTipsViewController::setUpWindow();
        // Set after the base setup has run, so the hidden close button is the last setting made.
        setCloseButtonShown(false);
    }
};

class TipsDialog : public testing::Test
{
protected:
    void SetUp() override
    {
        // The presenter is shown so that it has a window handle the dialog can use as its
        // transient parent.
        presenter = std::make_unique<QWidget>();
        presenter->resize(600, 400);
        presenter->show();
    }

    KoModalWindow *present(KoTipsViewController *tips)
    {
        tips->setClickButtonBlock([this](int tag) { tags << tag; });
        QPointer<KoModalWindow> window = KoModalWindow::presentViewControllerAsModalWindow(tips, presenter.get());
        return window;
    }

    static KoTipsViewController *question()
    {
        // Two buttons, tagged 1 and 2.
        return KoTipsViewController::tipsViewConttrollerWithTitle(QStringLiteral("退出登录"), QStringLiteral("确定退出当前账号么？"),
                                                                   {QStringLiteral("确定"), QStringLiteral("取消")});
    }

    std::unique_ptr<QWidget> presenter;
    QList<int> tags;
};

} // namespace

TEST_F(TipsDialog, BuildsTheDefaultLookAndNumbersTheButtons)
{
    // An empty title falls back to the default title. Three buttons are tagged 1, 2 and 3, and the
    // title is centred at 380/2 = 190.
    std::unique_ptr<KoTipsViewController> untitled(KoTipsViewController::tipsViewConttrollerWithTitle(
        QString(), QStringLiteral("短"), {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")}));
    EXPECT_EQ(untitled->tipTitleL()->stringValue(), QStringLiteral("提示"));
    EXPECT_EQ(untitled->view()->size(), QSize(380, 180));
    EXPECT_EQ(untitled->headerView()->geometry(), QRect(0, 0, 380, 30));
    QList<int> buttonTags;
    for (KoBaseButton *button : untitled->buttons()) {
        buttonTags << button->tag();
        EXPECT_EQ(button->size(), QSize(80, 30));
        EXPECT_EQ(button->backgroundColor(), QColor(233, 79, 99));
    }
    EXPECT_EQ(buttonTags, (QList<int>{1, 2, 3}));
    EXPECT_EQ(QRectF(untitled->tipTitleL()->geometry()).center().x(), 190);

    KoTipsViewController *tips = question();
    EXPECT_EQ(tips->tipTitleL()->stringValue(), QStringLiteral("退出登录"));
    EXPECT_EQ(tips->infoTextL()->stringValue(), QStringLiteral("确定退出当前账号么？"));
    KoModalWindow *window = present(tips);
    EXPECT_EQ(window->size(), QSize(380, 180));
    // Equal minimum and maximum sizes make the window fixed-size.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_TRUE(window->isCloseButtonShown());
    EXPECT_EQ(window->windowModality(), Qt::WindowModal);
    // The dialog is tied to the presenter's window through its transient parent, yet has no
    // QObject parent.
    EXPECT_EQ(window->windowHandle()->transientParent(), presenter->windowHandle());
    EXPECT_EQ(window->parent(), nullptr) << "a top-level window of its own";
    delete window;
}

TEST_F(TipsDialog, ALongTextMakesTheDialogTallerButNotWider)
{
    // A single button fits in 380, so the long text makes the dialog taller without widening it.
    const QString longText = QString(QStringLiteral("为保证您的上课体验请将应用更新至最新版本。")).repeated(8);
    KoModalWindow *window = present(KoTipsViewController::tipsViewConttrollerWithTitle(QString(), longText, {"好"}));
    EXPECT_EQ(window->width(), 380);
    EXPECT_GT(window->height(), 180);
    delete window;
}

TEST_F(TipsDialog, AButtonReportsItsTagThenTheDialogCloses)
{
    QSignalSpy closes(&WindowEvents::instance(), &WindowEvents::windowWillClose);
    KoTipsViewController *tips = question();
    QPointer<KoModalWindow> window = present(tips);
    // The second button reports tag 2. The window is hidden at once and released later.
    QTest::mouseClick(tips->buttons().at(1), Qt::LeftButton);
    EXPECT_EQ(tags, QList<int>{2});
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(waitUntilReleased([&] { return window.isNull(); }));
    ASSERT_EQ(closes.size(), 1);
    // windowWillClose is sent exactly once for the dialog, with false as its second argument.
    EXPECT_FALSE(closes.first().at(1).toBool());
}

TEST_F(TipsDialog, EscapeAndTheWindowCloseReportZero)
{
    KoTipsViewController *first = question();
    QPointer<KoModalWindow> window = present(first);
    // Escape counts as a close and reports 0.
    QTest::keyClick(window.data(), Qt::Key_Escape);
    EXPECT_EQ(tags, QList<int>{0});
    EXPECT_TRUE(waitUntilReleased([&] { return window.isNull(); }));

    window = present(question());
    // close() is accepted and also reports 0.
    EXPECT_TRUE(window->close());
    EXPECT_EQ(tags, (QList<int>{0, 0}));
    EXPECT_TRUE(waitUntilReleased([&] { return window.isNull(); }));
}

TEST_F(TipsDialog, WithoutACloseButtonOnlyAButtonEndsIt)
{
    KoTipsViewController *tips = KoTipsViewController::tipsViewConttrollerWithTitle(
        QStringLiteral("账号异常"), QStringLiteral("您的账号已在别处登录"), {QStringLiteral("重新登录")});
    // Set before presenting, so the window opens without a close button.
    tips->setHasCloseButton(false);
    QPointer<KoModalWindow> window = present(tips);
    EXPECT_FALSE(window->isCloseButtonShown());

    // Neither Escape nor a close event may end the dialog: the event is refused, the window stays
    // visible and no tag is reported.
    QTest::keyClick(window.data(), Qt::Key_Escape);
    QCloseEvent closeEvent;
    QCoreApplication::sendEvent(window.data(), &closeEvent);
    EXPECT_FALSE(closeEvent.isAccepted());
    QCoreApplication::processEvents();
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(tags.isEmpty());

    // Only a button ends it, reporting tag 1 and then releasing the window.
    QTest::mouseClick(tips->buttons().first(), Qt::LeftButton);
    EXPECT_EQ(tags, QList<int>{1});
    EXPECT_TRUE(waitUntilReleased([&] { return window.isNull(); }));
}

TEST_F(TipsDialog, ASubclassThatKeepsTheDialogOpenReportsEveryClick)
{
    // The template form of the factory builds the subclass in place of the base controller.
    auto *tips = KoTipsViewController::tipsViewConttrollerWithTitle<StayingTips>(QString(), QStringLiteral("新版本"),
                                                                               {QStringLiteral("去下载")});
    QPointer<KoModalWindow> window = present(tips);
    EXPECT_FALSE(window->isCloseButtonShown());
    QTest::mouseClick(tips->buttons().first(), Qt::LeftButton);
    QTest::mouseClick(tips->buttons().first(), Qt::LeftButton);
    // With the close button hidden, close() is refused as well.
    EXPECT_FALSE(window->close());
    QCoreApplication::processEvents();
    EXPECT_EQ(tags, (QList<int>{1, 1}));
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    // The window never closes by itself here, so the test frees it.
    delete window.data();
}

// The presenter is destroyed from inside the click callback. The dialog must survive until the
// callback returns and only be released afterwards.
TEST_F(TipsDialog, ACallbackThatDestroysThePresenterDoesNotDestroyTheDialogUnderIt)
{
    KoTipsViewController *tips = question();
    QPointer<KoModalWindow> window = KoModalWindow::presentViewControllerAsModalWindow(tips, presenter.get());
    QPointer<KoTipsViewController> guard(tips);
    bool dialogAliveAfterCallback = false;
    tips->setClickButtonBlock([&](int tag) {
        tags << tag;
        presenter.reset();
        dialogAliveAfterCallback = !guard.isNull() && !window.isNull();
    });
    QTest::mouseClick(tips->buttons().first(), Qt::LeftButton);
    EXPECT_EQ(tags, QList<int>{1});
    EXPECT_TRUE(dialogAliveAfterCallback);
    EXPECT_TRUE(waitUntilReleased([&] { return window.isNull() && guard.isNull(); }));
}

TEST_F(TipsDialog, GoesAwayWithItsPresenterAndClosesWithoutACallback)
{
    // Destroying the presenter takes the dialog with it.
    QPointer<KoModalWindow> window = KoModalWindow::presentViewControllerAsModalWindow(question(), presenter.get());
    presenter.reset();
    EXPECT_TRUE(waitUntilReleased([&] { return window.isNull(); }));

    // No callback set: a button still closes the dialog.
    presenter = std::make_unique<QWidget>();
    presenter->show();
    KoTipsViewController *tips = question();
    window = KoModalWindow::presentViewControllerAsModalWindow(tips, presenter.get());
    // The controller is presented without present(), so no callback is set, and a click still
    // closes it.
    QTest::mouseClick(tips->buttons().first(), Qt::LeftButton);
    EXPECT_TRUE(waitUntilReleased([&] { return window.isNull(); }));
}

TEST_F(TipsDialog, ShowsACallersViewInPlaceOfTheText)
{
    // The custom view has no parent and keeps its 500×40 size, which gives the 620×190 dialog
    // worked out in the layout tests.
    auto *custom = new QWidget;
    custom->resize(500, 40);
    KoTipsViewController *tips =
        KoTipsViewController::tipsViewConttrollerWithTitle(QStringLiteral("标题"), custom, {"a", "b"});
    QPointer<KoModalWindow> window = present(tips);
    EXPECT_EQ(tips->tipsView(), custom);
    EXPECT_EQ(custom->geometry(), QRect(60, 65, 500, 40));
    EXPECT_EQ(window->size(), QSize(620, 190));
    // The header spans the widened dialog.
    EXPECT_EQ(tips->headerView()->width(), 620);
    delete window.data();
}
