/*
 * Tests of the UI base classes: two-phase creation through create<T>(), window and view
 * controllers, progress HUDs and toasts, close announcements through WindowEvents, and popover
 * placement. The small subclasses at the top record which hooks ran, and with which window and
 * size. Each test can then check the order and number of calls against the base classes. Most
 * tests build through create<T>() and own the result in a unique_ptr, so objects go away at the
 * end of each test.
 */
#include "TestSupport.h"
#include "ui/BackgroundColor.h"
#include "ui/KoBasePopoverViewController.h"
#include "ui/KoBaseViewController.h"
#include "ui/KoBaseWindowController.h"
#include "ui/KoCreatable.h"
#include "ui/KoFlippedView.h"
#include "ui/KoPopover.h"
#include "ui/KoProgressHUD.h"
#include "ui/WindowEvents.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

// Records its setUpSubViews() run and builds a label there, so a test sees whether the hook ran
// and what became the label's parent.
class TitledView : public KoFlippedView
{
public:
    using KoFlippedView::KoFlippedView;
    QStringList calls;

protected:
    void setUpSubViews() override
    {
        // Base first, so calls lists hooks from base class to subclass.
        KoFlippedView::setUpSubViews();
        calls << "TitledView";
        // title stays null until this hook runs, which the test of a view made without create<T>()
        // checks.
        title = new QLabel(QStringLiteral("标题"), this);
    }

public:
    QLabel *title = nullptr;
};

class DeeperView : public TitledView
{
public:
    using TitledView::TitledView;

protected:
    void setUpSubViews() override
    {
        TitledView::setUpSubViews();
        calls << "DeeperView";
    }
};

// Records every content size the base class asks for.
class SizedWindowController : public KoBaseWindowController
{
public:
    using KoBaseWindowController::KoBaseWindowController;
    QList<QSizeF> contentSizes;

    void setWindowContentSize(const QSizeF &size) override
    {
        contentSizes << size;
        // Minimum only, so the window can grow.
        window()->setMinimumSize(size.toSize());
    }
};

// Counts viewDidLoad() runs and keeps the top-level window seen at each setUpWindow().
class RecordingViewController : public KoBaseViewController
{
public:
    using KoBaseViewController::KoBaseViewController;
    int loads = 0;
    QList<QWidget *> windowsAtSetUp;

protected:
    void viewDidLoad() override
    {
        KoBaseViewController::viewDidLoad();
        ++loads;
    }
    void setUpWindow() override { windowsAtSetUp << view()->window(); }
};

} // namespace

TEST(TwoPhaseCreation, ViewHooksOfEverySubclassHaveRunWhenCreateReturns)
{
    std::unique_ptr<DeeperView> view(create<DeeperView>(QRectF(5, 6, 70, 80)));
    EXPECT_TRUE(view->isCreated());
    ASSERT_NE(view->title, nullptr);
    EXPECT_EQ(view->title->parentWidget(), view.get());
    // The base hook's entry comes before the subclass's, and each appears once.
    EXPECT_EQ(view->calls, QStringList({"TitledView", "DeeperView"}));
    EXPECT_TRUE(view->userInteractionState());
    // The rect given to create<T>() becomes the geometry.
    EXPECT_EQ(view->geometry(), QRect(5, 6, 70, 80));
    EXPECT_EQ(BackgroundColor::backgroundColor(view.get()), QColor(Qt::white));
}

#ifdef QT_NO_DEBUG
// Built only when QT_NO_DEBUG is defined.
TEST(TwoPhaseCreation, ShowingAViewMadeWithoutCreateIsReported)
{
    // Static, since the handler must be a captureless lambda to convert to a function pointer.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
        warnings << text;
    });
    auto view = std::make_unique<TitledView>();
    view->show();
    // Restored before any assertion, so a failing ASSERT cannot leave the handler installed.
    qInstallMessageHandler(previous);
    // The hook never ran, so the label was never built.
    EXPECT_EQ(view->title, nullptr);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().contains("create<T>()"));
}
#endif

TEST(KoBaseWindowController, ReturnsAFixedCentredVisibleWindowWithoutTitleOrZoom)
{
    std::unique_ptr<KoBaseWindowController> controller(create<KoBaseWindowController>());
    KoBaseWindow *window = controller->window();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(300, 450));
    // Equal minimum and maximum make the 300 by 450 size fixed.
    EXPECT_EQ(window->minimumSize(), QSize(300, 450));
    EXPECT_EQ(window->maximumSize(), QSize(300, 450));
    EXPECT_TRUE(window->windowTitle().isEmpty());
    // Compared as QRectF centres, so an odd size does not round differently on each side.
    EXPECT_EQ(QRectF(window->geometry()).center(), QRectF(QGuiApplication::primaryScreen()->availableGeometry()).center());
    EXPECT_EQ(BackgroundColor::backgroundColor(window), QColor(Qt::white));

    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
}

TEST(KoBaseWindow, WithoutAWindowManagerToMoveItABackgroundDragMovesItOnlyPastTheDragDistance)
{
    // Offscreen no window manager takes the move over: the window moves itself.
    std::unique_ptr<KoBaseWindowController> controller(create<KoBaseWindowController>());
    KoBaseWindow *window = controller->window();
    const QPoint placed = window->pos();
    const QPoint press(20, 20);
    // With drag distance D, a move of D - 1 leaves the window where it is. A later move of D + 30
    // across and 20 down must carry it by exactly that.
    const int distance = QApplication::startDragDistance();
    QTest::mousePress(window, Qt::LeftButton, {}, press);
    QTest::mouseMove(window, press + QPoint(distance - 1, 0));
    EXPECT_EQ(window->pos(), placed) << "a press that barely moves is a click";
    const QPoint travel(distance + 30, 20);
    QTest::mouseMove(window, press + travel);
    EXPECT_EQ(window->pos(), placed + travel) << "the pointer keeps its place on the window";
    QTest::mouseRelease(window, Qt::LeftButton, {}, press);
    // The same move after release shows that the drag ended.
    QTest::mouseMove(window, press + travel);
    EXPECT_EQ(window->pos(), placed + travel) << "the window stays once the button is up";
}

TEST(KoBaseWindowController, StyleMaskMapsToWindowFlags)
{
    struct Case { quint64 mask; bool minimise; bool close; bool frameless; };
    // 15 and 7 give minimise and close, 3 close only, 1 neither, and 0 a frameless window; none of
    // them gives maximise.
    for (const Case &c : {Case{15, true, true, false}, Case{7, true, true, false}, Case{3, false, true, false},
                          Case{1, false, false, false}, Case{0, false, false, true}}) {
        const Qt::WindowFlags flags = KoBaseWindow::windowFlagsForStyleMask(c.mask);
        EXPECT_EQ(bool(flags & Qt::WindowMinimizeButtonHint), c.minimise) << c.mask;
        EXPECT_EQ(bool(flags & Qt::WindowCloseButtonHint), c.close) << c.mask;
        EXPECT_EQ(bool(flags & Qt::FramelessWindowHint), c.frameless) << c.mask;
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint) << c.mask;
    }
}

TEST(KoBaseWindowController, SubclassContentSizeRunsOnceBeforeCreateReturns)
{
    std::unique_ptr<SizedWindowController> controller(create<SizedWindowController>(QRectF(0, 0, 1069, 615)));
    // Exactly one call, with the size from the rect given to create<T>().
    EXPECT_EQ(controller->contentSizes, QList<QSizeF>({QSizeF(1069, 615)}));
    EXPECT_EQ(controller->window()->minimumSize(), QSize(1069, 615));
    // A maximum above 1069 shows that the override's minimum-only sizing replaced a fixed size.
    EXPECT_GT(controller->window()->maximumSize().width(), 1069);
    EXPECT_TRUE(controller->window()->isVisible());
}

TEST(KoBaseViewController, LoadsAWhiteDefaultViewOnceAndStylesTheWindowOnEveryAppearance)
{
    std::unique_ptr<KoBaseWindowController> controller(create<KoBaseWindowController>());
    auto *content = create<RecordingViewController>();
    // The view is made on the first call of view(), not by create<T>().
    EXPECT_FALSE(content->isViewLoaded());
    QWidget *view = content->view();
    EXPECT_EQ(view->size(), QSize(300, 450));
    EXPECT_EQ(BackgroundColor::backgroundColor(view), QColor(Qt::white));
    // A second view() returns the same widget without loading again.
    EXPECT_EQ(content->view(), view);
    EXPECT_EQ(content->loads, 1);

    controller->setContentViewController(content);
    EXPECT_EQ(controller->contentViewController(), content);
    // Attaching runs setUpWindow() once, with the controller's window as the view's top level.
    EXPECT_EQ(content->windowsAtSetUp, QList<QWidget *>({controller->window()}));

    controller->window()->hide();
    controller->showWindow();
    // Showing the window again runs it a second time.
    EXPECT_EQ(content->windowsAtSetUp.size(), 2);

    QPointer<QWidget> guardedView = view;
    // Destroying the window controller destroys the content view too.
    controller.reset();
    EXPECT_TRUE(guardedView.isNull());
}

class HudTest : public testing::Test
{
protected:
    void SetUp() override
    {
        controller.reset(create<KoBaseViewController>());
        // Shown, since HUDs are added over this view.
        controller->view()->show();
    }

    // Spinners and toasts alike.
    QList<KoProgressHUD *> huds() const { return controller->view()->findChildren<KoProgressHUD *>(); }

    std::unique_ptr<KoBaseViewController> controller;
};

TEST_F(HudTest, ProcessKeepsExactlyOneSpinner)
{
    // The text is passed, but the spinner is expected to show none.
    controller->showHudProcessWithText("ignored");
    KoProgressHUD *first = controller->HUD2();
    controller->showHudProcessWithText(QString());
    // The second call replaced the first spinner instead of adding one.
    ASSERT_EQ(huds().size(), 1);
    EXPECT_NE(controller->HUD2(), first);
    EXPECT_EQ(huds().first(), controller->HUD2());
    EXPECT_EQ(controller->HUD2()->mode(), KoProgressHUD::Mode::Indeterminate);
    EXPECT_TRUE(controller->HUD2()->isSpinning());
    EXPECT_TRUE(controller->HUD2()->labelText().isEmpty());
}

TEST_F(HudTest, HideHudWithoutSpinnerDoesNothingAndFromAWorkerHidesOnMain)
{
    // With no spinner yet, this must not create one.
    controller->hideHud();
    EXPECT_TRUE(huds().isEmpty());

    controller->showHudProcessWithText(QString());
    KoProgressHUD *spinner = controller->HUD2();
    std::thread worker([this] { controller->hideHud(); });
    // Joined, so hideHud() has returned before the checks.
    worker.join();
    // Queued, so still showing until the main thread runs it.
    EXPECT_TRUE(spinner->isShowing());
    // The hide reaches the spinner only once the main thread's event loop runs.
    EXPECT_TRUE(waitUntil([&] { return spinner->isHidden(); }));
    EXPECT_FALSE(spinner->isSpinning());
    // The hidden spinner is kept, not replaced.
    EXPECT_EQ(controller->HUD2(), spinner);
}

TEST_F(HudTest, EmptyInformationOnlyHidesTheSpinner)
{
    // Both a null and an empty string.
    for (const QString &empty : {QString(), QStringLiteral("")}) {
        controller->showHudProcessWithText(QString());
        controller->showHudInformationWithText(empty);
        EXPECT_FALSE(controller->HUD2()->isShowing());
        // One HUD means the spinner alone.
        EXPECT_EQ(huds().size(), 1) << "a toast was shown for an empty text";
    }
}

TEST_F(HudTest, InformationToastIsSetUpAndHidesItselfAfterASecond)
{
    controller->showHudProcessWithText(QString());
    controller->showHudInformationWithText(QStringLiteral("网络异常，请检查网络"));
    EXPECT_FALSE(controller->HUD2()->isShowing());

    QList<KoProgressHUD *> toasts = huds();
    // Leaves only the toasts.
    toasts.removeOne(controller->HUD2());
    ASSERT_EQ(toasts.size(), 1);
    KoProgressHUD *toast = toasts.first();
    EXPECT_EQ(toast->mode(), KoProgressHUD::Mode::Text);
    EXPECT_EQ(toast->labelText(), QStringLiteral("网络异常，请检查网络"));
    EXPECT_EQ(toast->labelFont().pixelSize(), 16);
    EXPECT_EQ(toast->labelColor(), QColor(Qt::white));
    EXPECT_EQ(toast->margin(), 5);
    EXPECT_NEAR(toast->bezelColor().alphaF(), 0.7, 0.01);
    EXPECT_EQ(toast->bezelColor().rgb(), QColor(Qt::black).rgb());
    EXPECT_TRUE(toast->removeFromSuperViewOnHide());
    // kInformationSeconds of 1.0 gives a pending delay of 1000 ms.
    EXPECT_EQ(toast->pendingHideDelayMs(), int(KoBaseViewController::kInformationSeconds * 1000));
    EXPECT_EQ(KoBaseViewController::kInformationSeconds, 1.0);
    // The bezel is centred in the view.
    EXPECT_EQ(toast->bezelRect().center(), QRectF(controller->view()->rect()).center());
    EXPECT_FALSE(toast->isSpinning());

    controller->showHudInformationWithText(QStringLiteral("第二条"));
    // A spinner plus two toasts: the second toast does not replace the first.
    EXPECT_EQ(huds().size(), 3) << "toasts stack";
}

TEST(KoProgressHUD, HidingAfterADelayRemovesItFromItsView)
{
    QWidget view;
    view.resize(200, 100);
    view.show();
    QPointer<KoProgressHUD> hud = KoProgressHUD::showHUDAddedTo(&view, false);
    hud->setMode(KoProgressHUD::Mode::Text);
    hud->setLabelText("x");
    hud->setRemoveFromSuperViewOnHide(true);
    QSignalSpy hidden(hud.data(), &KoProgressHUD::hidden);
    // 0.02 seconds, so the wait ends after about 20 ms.
    hud->hideAfterDelay(0.02);
    // The QPointer turns null once the HUD is deleted, as removeFromSuperViewOnHide asks.
    EXPECT_TRUE(waitUntil([&] { return hud.isNull(); }));
    EXPECT_EQ(hidden.size(), 1);
    EXPECT_TRUE(view.findChildren<KoProgressHUD *>().isEmpty());
}

TEST(KoProgressHUD, FollowsItsViewSizeAndFitsTheBoxToTheText)
{
    QWidget view;
    view.resize(300, 450);
    view.show();
    KoProgressHUD hud(&view);
    hud.setMode(KoProgressHUD::Mode::Text);
    hud.setMargin(5);
    hud.setLabelText("短");
    const QRectF shortBox = hud.bezelRect();
    hud.setLabelText("一段比较长的提示文字");
    // A longer text makes the bezel wider.
    EXPECT_GT(hud.bezelRect().width(), shortBox.width());
    view.resize(500, 200);
    // The HUD covers its view's whole rect and follows its resizes.
    EXPECT_EQ(hud.geometry(), QRect(0, 0, 500, 200));
}

class WindowCloseTest : public testing::Test
{
protected:
    // Made in the constructor, so it sees every windowWillClose of the test.
    WindowCloseTest() : spy(&WindowEvents::instance(), &WindowEvents::windowWillClose) {}

    QSignalSpy spy;
};

TEST_F(WindowCloseTest, EveryAcceptedCloseIsAnnouncedOnceWithWhoClosedIt)
{
    std::unique_ptr<KoBaseWindowController> controller(create<KoBaseWindowController>());
    KoBaseWindow *window = controller->window();
    QSignalSpy controllerSpy(controller.get(), &KoBaseWindowController::windowWillClose);

    controller->close();
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<QWidget *>(), window);
    // The second argument is false for a close by the controller and true, below, for one by the
    // Escape key.
    EXPECT_FALSE(spy.at(0).at(1).toBool());
    EXPECT_EQ(controllerSpy.size(), 1);
    EXPECT_FALSE(window->isVisible());

    window->close();
    // Closing a window that is already hidden announces nothing.
    EXPECT_EQ(spy.size(), 1) << "a hidden window announced a second close";

    controller->showWindow();
    window->setClosesOnEscape(true);
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_EQ(spy.size(), 2);
    EXPECT_TRUE(spy.at(1).at(1).toBool());

    controller->showWindow();
    controller.reset();
    // The count reaches 3 when the controller is destroyed with its window showing.
    EXPECT_EQ(spy.size(), 3) << "destroying a visible window is a close too";
}

TEST_F(WindowCloseTest, RefusedCloseKeepsTheWindowAndAnnouncesNothing)
{
    class StubbornController : public KoBaseWindowController
    {
    public:
        bool allow = false;

    protected:
        // Refuses the close until a test sets allow.
        bool windowShouldClose() override { return allow; }
    };
    std::unique_ptr<StubbornController> controller(create<StubbornController>());
    controller->close();
    EXPECT_TRUE(controller->window()->isVisible());
    // A refused close is not announced.
    EXPECT_EQ(spy.size(), 0);
    controller->allow = true;
    controller->close();
    EXPECT_EQ(spy.size(), 1);
}

TEST(KoPopover, PlacesItselfAgainstTheAnchorEdge)
{
    const QRectF anchor(100, 100, 40, 20);
    const QSizeF size(60, 30);
    struct Case { Qt::Edge edge; QPointF topLeft; };
    for (const Case &c : {Case{Qt::BottomEdge, {90, 120}}, Case{Qt::TopEdge, {90, 70}},
                          Case{Qt::LeftEdge, {40, 95}}, Case{Qt::RightEdge, {140, 95}}}) {
        // With anchor (100, 100, 40, 20) and size 60 by 30, the bottom edge gives x = 100 + 20 -
        // 30 = 90 and y = 120. The top edge gives y = 100 - 30 = 70. The left edge gives x = 100 -
        // 60 = 40 and y = 110 - 15 = 95, and the right edge x = 140.
        EXPECT_EQ(KoPopover::placementFor(anchor, size, c.edge), QRectF(c.topLeft, size)) << c.edge;
    }
}

TEST(KoPopover, ShowsItsControllerInItsColourAndAnnouncesItsClose)
{
    class MenuController : public KoBasePopoverViewController
    {
    public:
        using KoBasePopoverViewController::KoBasePopoverViewController;
    };
    QWidget anchorWindow;
    anchorWindow.resize(400, 300);
    anchorWindow.show();
    auto *menu = KoBasePopoverViewController::PopoverViewControllerWith<MenuController>(QColor(73, 66, 67));
    EXPECT_EQ(menu->bgColor(), QColor(73, 66, 67));
    menu->view()->resize(120, 80);

    auto popover = std::make_unique<KoPopover>();
    popover->setContentViewController(menu);
    // An empty rect against the window: only visibility and size are checked, not the place.
    popover->showRelativeToRect(QRectF(), &anchorWindow, Qt::BottomEdge);
    EXPECT_TRUE(popover->isVisible());
    // The popover takes the size of its controller's view.
    EXPECT_EQ(popover->size(), QSize(120, 80));
    EXPECT_EQ(BackgroundColor::backgroundColor(popover.get()), QColor(73, 66, 67));

    QSignalSpy spy(&WindowEvents::instance(), &WindowEvents::windowWillClose);
    popover->close();
    // A popover's close is announced through WindowEvents like a window's.
    EXPECT_EQ(spy.size(), 1);
}
