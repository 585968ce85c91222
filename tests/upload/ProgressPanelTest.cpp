/*
 * Tests the upload progress bar and, through UploaderFixture, the uploader's progress panel and
 * file drop target inside a root window. The LBProgressBar tests cover the width of the filled
 * rectangle, the stripe phase, the animation timer and the painted colours. The panel tests cover
 * its layout relative to kPageArea, reuse across reports, removal at full progress or by the close
 * button, and that it swallows clicks. The drop-target tests drive drag events through drag() to
 * check three things: drop mode shows the target only while a drag is over the page, dropped files
 * are handed on, and the target never covers the panel.
 */
#include "UploaderFixture.h"
#include "TestSupport.h"

#include "home/LBProgressBar.h"

#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

namespace {

// Maps the widget's origin into root coordinates so frames of nested widgets can be compared
// directly.
QRect frameInRoot(QWidget *view, QWidget *root)
{
    return QRect(view->mapTo(root, QPoint(0, 0)), view->size());
}

// Records mouse presses that reach it.
class PressRecorder : public QWidget
{
public:
    using QWidget::QWidget;
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

TEST(LBProgressBar, ProgressRectangleFollowsTheValueShareOfTheRange)
{
    LBProgressBar bar;
    bar.resize(400, 20);
    bar.setMinValue(0);
    bar.setMaxValue(1);
    bar.setDoubleValue(0.5);
    // The filled width is 400 × 0.5 − 3 = 197, starting 1.5 pixels in from the edge.
    EXPECT_EQ(bar.progressRect(), QRectF(1.5, 1.5, 197, 16));

    bar.setDoubleValue(0.005); // 400 × 0.005 − 3 is below 0
    // The negative width is held at a minimum of 1.
    EXPECT_EQ(bar.progressRect().width(), 1);

    // The share is the value over the range's width, not its distance from the minimum.
    bar.setMinValue(0.5);
    bar.setMaxValue(1.5);
    bar.setDoubleValue(0.5);
    // The share is 0.5 ÷ (1.5 − 0.5) = 0.5, which gives a width of 197 again.
    EXPECT_EQ(bar.progressRect().width(), 197);
}

TEST(LBProgressBar, StripesMoveOneUnitPerDrawingAndStartAgainAfter13)
{
    LBProgressBar bar;
    QList<double> phases;
    for (int i = 0; i < 16; ++i) {
        bar.advanceAnimationPhase();
        phases.append(bar.progressOffset());
    }
    // The offset counts up by one on each advance and wraps to 0 on the fifteenth.
    EXPECT_EQ(phases, (QList<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0, 1}));
}

TEST(LBProgressBar, AnimationRunsOneTimerAndStopsAtTheMaximumOnlyWhenHiddenWhenStopped)
{
    LBProgressBar bar;
    bar.setMaxValue(1);
    bar.startAnimation();
    QTimer *first = bar.animator();
    ASSERT_TRUE(first);
    // The timer runs at 30 frames a second, and integer division gives 33 ms.
    EXPECT_EQ(first->interval(), 1000 / 30);
    bar.startAnimation();
    // A second start reuses the running timer instead of adding another.
    EXPECT_EQ(bar.animator(), first);

    bar.setDoubleValue(1);
    // Reaching the maximum stops the animation only once displayedWhenStopped is false.
    EXPECT_TRUE(bar.isAnimating());
    bar.setDisplayedWhenStopped(false);
    bar.setDoubleValue(1);
    EXPECT_FALSE(bar.isAnimating());

    bar.startAnimation();
    bar.stopAnimation();
    // Stopping releases the timer.
    EXPECT_EQ(bar.animator(), nullptr);
}

TEST(LBProgressBar, DrawsGreenUpToTheValueOverTheDarkBezel)
{
    LBProgressBar bar;
    bar.resize(400, 20);
    bar.setMaxValue(1);
    bar.setDoubleValue(0.5);
    QImage image(bar.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    bar.render(&image);

    // x = 100 lies inside the 197-pixel fill, so it must be clearly green. x = 300 lies past the
    // fill and must show the bezel colour.
    const QColor inProgress = image.pixelColor(100, 12);
    EXPECT_GT(inProgress.green(), 150);
    EXPECT_GT(inProgress.green(), inProgress.blue() + 60);
    EXPECT_EQ(image.pixelColor(300, 10), QColor(25, 29, 33));

    bar.setDoubleValue(0);
    image.fill(Qt::transparent);
    bar.render(&image);
    // At value 0 the same point shows only the bezel.
    EXPECT_EQ(image.pixelColor(100, 12), QColor(25, 29, 33));
}

using ProgressPanel = UploaderFixture;

TEST_F(ProgressPanel, SitsOverThePageWithBarLabelAndCloseButtonCentredOnTheView)
{
    uploader->createProgressView(50, 100);
    ASSERT_TRUE(uploader->viewProgressBack());
    EXPECT_EQ(frameInRoot(uploader->viewProgressBack(), &root), kPageArea.toRect());
    const QRect panel = frameInRoot(uploader->viewProgress(), &root);
    // The bar and label are centred on the panel centre, x = 200 + 669/2 = 534.5 and y = 75 +
    // 465/2 = 307.5. Adding half of each size turns their corner positions into centres.
    EXPECT_EQ(panel, QRect(200, 75, 669, 465));
    const QRect bar = frameInRoot(uploader->indicator(), &root);
    EXPECT_EQ(bar.size(), QSize(400, 20));
    EXPECT_NEAR(bar.x() + 200, 534.5, 0.5);
    EXPECT_NEAR(bar.y() + 10, 307.5, 0.5);
    const QRect label = frameInRoot(uploader->label(), &root);
    EXPECT_EQ(label.size(), QSize(80, 30));
    // The label's bottom edge sits 20 pixels above the bar.
    EXPECT_EQ(label.y() + label.height(), bar.y() - 20);
    EXPECT_NEAR(label.x() + 40, 534.5, 0.5);
    const QRect close = frameInRoot(uploader->buttonCancle(), &root);
    // The close button is a 20 × 20 square in the panel's top-right corner.
    EXPECT_EQ(close, QRect(panel.x() + panel.width() - 20, panel.y(), 20, 20));

    EXPECT_DOUBLE_EQ(uploader->indicator()->doubleValue(), 0.5);
    EXPECT_TRUE(uploader->indicator()->isAnimating());
    // 50 of 100 gives the value 0.5 and a 50% label.
    EXPECT_EQ(uploader->label()->text(), QStringLiteral("已完成 50%"));
}

TEST_F(ProgressPanel, LaterReportsReuseThePanelAndFullProgressRemovesIt)
{
    uploader->createProgressView(10, 100);
    QPointer<QWidget> back = uploader->viewProgressBack();
    uploader->createProgressView(70, 100);
    // A later report updates the same panel: 70 of 100 gives 0.7.
    EXPECT_EQ(uploader->viewProgressBack(), back.data());
    EXPECT_DOUBLE_EQ(uploader->indicator()->doubleValue(), 0.7);

    uploader->createProgressView(100, 100);
    // Reaching the total removes the panel at once and deletes it later, which the flushed
    // deferred deletes confirm.
    EXPECT_EQ(uploader->viewProgressBack(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(back.isNull());
}

TEST_F(ProgressPanel, SwallowsClicksMeantForThePage)
{
    auto *pageView = new PressRecorder(&root);
    pageView->setGeometry(kPageArea.toRect());
    pageView->show();
    QTest::mouseClick(root.windowHandle(), Qt::LeftButton, {}, QPoint(50, 300));
    // Before the panel exists, the click reaches the page view.
    EXPECT_EQ(pageView->presses, 1);

    uploader->createProgressView(1, 10);
    QTest::mouseClick(root.windowHandle(), Qt::LeftButton, {}, QPoint(50, 300));
    QTest::mouseClick(root.windowHandle(), Qt::RightButton, {}, QPoint(50, 300));
    // With the panel up, neither left nor right clicks reach the page.
    EXPECT_EQ(pageView->presses, 1);
}

TEST_F(ProgressPanel, CloseButtonRemovesThePanelWithoutANotice)
{
    uploader->createProgressView(1, 10);
    QPointer<QWidget> back = uploader->viewProgressBack();
    QTest::mouseClick(uploader->buttonCancle(), Qt::LeftButton);
    EXPECT_EQ(uploader->viewProgressBack(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(back.isNull());
    // Closing the panel by hand shows no toast.
    EXPECT_TRUE(toasts.isEmpty());
}

using DropTarget = UploaderFixture;

// Sends a drag event of the type to whatever the point reaches; false when
// nothing takes drags there or the receiver refused it.
bool drag(QEvent::Type type, QWidget *window, const QPoint &point, const QMimeData &data)
{
    // Any event type other than Drop is sent as a drag enter.
    QWidget *receiver = dragReceiver(window, point);
    if (!receiver)
        return false;
    const QPoint local = receiver->mapFrom(window, point);
    if (type == QEvent::Drop) {
        QDropEvent drop(local, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(receiver, &drop);
        return drop.isAccepted();
    }
    QDragEnterEvent enter(local, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(receiver, &enter);
    return enter.isAccepted();
}

TEST_F(DropTarget, DropModeLeavesThePageUsableAndLaysTheTargetDownOnlyForADrag)
{
    auto *pageContent = new PressRecorder(page);
    pageContent->resize(page->size());
    pageContent->show();
    KoCourseView *target = uploader->viewCourse();
    ASSERT_TRUE(target);
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/notes.txt"))});
    const QPoint onPage(50, 300);

    // Outside drop mode nothing accepts a drag over the page.
    EXPECT_FALSE(drag(QEvent::DragEnter, &root, onPage, files)) << "no drops before drop mode";
    uploader->addDropTarget();
    EXPECT_TRUE(uploader->isDropModeOn());
    EXPECT_FALSE(target->isVisible());
    QTest::mouseClick(&root, Qt::LeftButton, {}, onPage);
    // The click sent to the root widget itself is not counted. The click sent to the widget at the
    // point must land on page content, which shows the hidden target does not block the page.
    QTest::mouseClick(root.childAt(onPage), Qt::LeftButton);
    EXPECT_EQ(pageContent->presses, 1) << "a click in drop mode reaches the page";

    // Above the page (the top bar) a drag is refused; over the page the target comes.
    EXPECT_FALSE(drag(QEvent::DragEnter, &root, QPoint(50, 20), files));
    EXPECT_FALSE(target->isVisible());
    EXPECT_TRUE(drag(QEvent::DragEnter, &root, onPage, files));
    EXPECT_TRUE(target->isVisible());
    EXPECT_EQ(target->geometry(), kPageArea.toRect());
    EXPECT_EQ(dragReceiver(&root, onPage), target);
    // The application passes a leave on only from the window's own drag
    // handling; hand it to the target the way that handling does.
    QDragLeaveEvent leave;
    // QWidget::event is protected, so the call goes through QObject, where event is public.
    static_cast<QObject *>(target)->event(&leave);
    EXPECT_FALSE(target->isVisible()) << "the target goes with the drag";
    QTest::mouseClick(root.childAt(onPage), Qt::LeftButton);
    EXPECT_EQ(pageContent->presses, 2);

    // A drop hands the files on and takes the target away, whether it lands
    // on the target or straight on the root view.
    EXPECT_TRUE(drag(QEvent::DragEnter, &root, onPage, files));
    EXPECT_TRUE(drag(QEvent::Drop, &root, onPage, files));
    EXPECT_FALSE(target->isVisible());
    // Dropping a .txt file produces the unsupported-type toast.
    EXPECT_EQ(toasts, QStringList{KoCoursewareUploader::kUnsupportedTypeText});
    EXPECT_TRUE(drag(QEvent::DragEnter, &root, onPage, files));
    uploader->removeDropTarget();
    EXPECT_FALSE(target->isVisible());
    // After removeDropTarget, the target hides and nothing accepts a drop, so no second toast
    // appears.
    EXPECT_FALSE(drag(QEvent::Drop, &root, onPage, files));
    EXPECT_EQ(toasts.size(), 1);

    // A colour dragged along with files is read and nothing more happens.
    QMimeData colour;
    colour.setColorData(QColor(Qt::red));
    colour.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.pdf"))});
    // The test expects no toast here, even though a file is attached alongside the colour.
    target->performDragOperation(&colour);
    EXPECT_EQ(toasts.size(), 1);
}

TEST_F(DropTarget, NeverCoversTheProgressPanel)
{
    uploader->createProgressView(10, 100);
    ASSERT_TRUE(uploader->buttonCancle());
    uploader->addDropTarget();
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(makeFile(QStringLiteral("lesson.pdf")))});
    const QPoint closeButton = uploader->buttonCancle()->mapTo(&root, uploader->buttonCancle()->rect().center());
    // With the panel showing, drags are refused both on its close button and on the page around
    // it, and the target stays hidden.
    EXPECT_FALSE(drag(QEvent::DragEnter, &root, closeButton, files));
    EXPECT_FALSE(drag(QEvent::DragEnter, &root, QPoint(50, 300), files));
    EXPECT_FALSE(uploader->viewCourse()->isVisible());
    // The close button is still the topmost widget at its centre.
    EXPECT_EQ(root.childAt(closeButton), uploader->buttonCancle());
}

} // namespace
