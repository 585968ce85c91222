/*
 * Checks that FixedSizeWindow::setUpWindow fixes a window at one size, leaves only the close
 * button, clears the title, centres the window on the primary screen and makes it movable by its
 * background. This is tested for a modal window presented over another widget and for a window
 * controller's content. FixedViewController supplies a 500 × 420 view and calls setUpWindow from
 * its own setUpWindow hook. It counts the calls so each test can check the hook ran exactly once.
 */
#include "TestSupport.h"
#include "ui/FixedSizeWindow.h"
#include "ui/KoBaseViewController.h"
#include "ui/KoBaseWindowController.h"
#include "ui/KoCreatable.h"
#include "ui/KoFlippedView.h"
#include "ui/KoModalWindow.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>

namespace {

class FixedViewController : public KoBaseViewController
{
public:
    using KoBaseViewController::KoBaseViewController;
    int setUps = 0;

protected:
    void loadView() override { setView(create<KoFlippedView>(QRectF(0, 0, 500, 420))); }
    void setUpWindow() override
    {
        ++setUps;
        FixedSizeWindow::setUpWindow(view(), QSize(500, 420));
    }
};

// Equal minimum and maximum sizes pin the size. Once a native handle exists its flags must match
// the widget's, and the window centre must lie within one pixel of the centre of the available
// area.
void expectFixedCloseOnlyCentred(QWidget *window)
{
    EXPECT_EQ(window->minimumSize(), QSize(500, 420));
    EXPECT_EQ(window->maximumSize(), QSize(500, 420));
    EXPECT_EQ(window->size(), QSize(500, 420));
    EXPECT_TRUE(window->windowTitle().isEmpty());
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    if (window->windowHandle())
        EXPECT_EQ(window->windowHandle()->flags(), flags);
    const QPointF screenCentre = QRectF(QGuiApplication::primaryScreen()->availableGeometry()).center();
    EXPECT_NEAR(window->geometry().center().x(), screenCentre.x(), 1.0);
    EXPECT_NEAR(window->geometry().center().y(), screenCentre.y(), 1.0);
    auto *baseWindow = qobject_cast<KoBaseWindow *>(window);
    ASSERT_NE(baseWindow, nullptr);
    EXPECT_TRUE(baseWindow->isMovableByWindowBackground());
}

} // namespace

TEST(FixedSizeWindow, StylesAModalWindowOverAPresenterOffCentre)
{
    auto presenter = std::make_unique<QWidget>();
    // The presenter sits near the corner, so a centred result shows the modal is placed on the
    // screen and not over its presenter.
    presenter->setGeometry(10, 10, 300, 200);
    presenter->show();
    auto *controller = new FixedViewController;
    QPointer<KoModalWindow> window = KoModalWindow::presentViewControllerAsModalWindow(controller, presenter.get());
    ASSERT_TRUE(window);
    EXPECT_EQ(controller->setUps, 1);
    expectFixedCloseOnlyCentred(window);
    window->close();
    // Closing is expected to destroy the modal window, which clears the QPointer.
    waitUntil([&] { return window.isNull(); });
}

TEST(FixedSizeWindow, DropsTheMinimiseButtonOfAWindowControllerAndKeepsItShown)
{
    std::unique_ptr<KoBaseWindowController> controller(create<KoBaseWindowController>(QRectF(0, 0, 300, 300)));
    // The default window has a minimise button, so its later absence proves setUpWindow removed
    // it.
    ASSERT_TRUE(controller->window()->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    auto *content = new FixedViewController;
    controller->setContentViewController(content);
    EXPECT_EQ(content->setUps, 1);
    // Changing window flags hides a widget in Qt, so the window must be shown again after styling.
    EXPECT_TRUE(controller->window()->isVisible());
    expectFixedCloseOnlyCentred(controller->window());
}

TEST(FixedSizeWindow, LeavesAViewThatIsNotInAWindowAlone)
{
    std::unique_ptr<QWidget> view(create<KoFlippedView>(QRectF(0, 0, 40, 30)));
    // Neither a view without a window nor a null view is touched, so the view keeps Qt's unbounded
    // maximum size.
    FixedSizeWindow::setUpWindow(view.get(), QSize(10, 10));
    FixedSizeWindow::setUpWindow(nullptr, QSize(10, 10));
    EXPECT_EQ(view->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}
