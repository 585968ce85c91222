/*
 * Tests FlippedScrollView laid over a button in a 300 x 400 window. Scrolling to a point past the
 * scroll range is dropped rather than clamped. The viewport is the flipped clip view and keeps its
 * full width while the vertical bar shows. With interaction off, a click passes through to the
 * widget beneath.
 */
#include "whiteboard/FlippedClipView.h"
#include "whiteboard/FlippedScrollView.h"

#include "TestSupport.h"

#include <QDir>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// A scroll view of 300 x 400 over a button it covers, in one window.
struct ScrollFixture {
    QWidget window;
    // Both children take the window as parent. The document gets no parent until setWidget.
    QPushButton *beneath = new QPushButton("beneath", &window);
    FlippedScrollView *scroll = new FlippedScrollView(QRectF(0, 0, 300, 400), &window);
    QWidget *document = new QWidget;

    explicit ScrollFixture(int documentHeight)
    {
        window.resize(300, 400);
        beneath->setGeometry(0, 0, 300, 400);
        document->resize(300, documentHeight);
        scroll->setWidget(document);
        window.show();
        // Waits for the window to be exposed, so sizes and clicks act on a real on-screen layout.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

TEST(FlippedScrollView, ScrollToAPointIsDroppedNotClampedPastTheEnd)
{
    // A 1000-tall document under a 400-tall viewport gives a scroll range of 0 to 600.
    ScrollFixture f(1000);
    ASSERT_EQ(f.scroll->viewport()->height(), 400);
    struct Step {
        double y;
        int expected;
    };
    // After 600, asking for 601 leaves the bar at 600. After 0, asking for 601, 1e300 or -1e300
    // leaves it at 0. A request out of range changes nothing.
    const Step steps[] = {{250, 250}, {600, 600}, {601, 600}, {0, 0}, {601, 0}, {1e300, 0}, {-1e300, 0}};
    for (const Step &step : steps) {
        SCOPED_TRACE(step.y);
        f.scroll->scrollDocumentToPoint(QPointF(0, step.y));
        EXPECT_EQ(f.scroll->verticalScrollBar()->value(), step.expected);
    }
    f.scroll->scrollToBottom();
    EXPECT_EQ(f.scroll->verticalScrollBar()->value(), 600);
    f.scroll->scrollToTop();
    EXPECT_EQ(f.scroll->verticalScrollBar()->value(), 0);
}

TEST(FlippedScrollView, ViewportKeepsItsFullWidthOverATallerDocument)
{
    ScrollFixture f(3000);
    EXPECT_TRUE(f.scroll->isFlipped());
    EXPECT_TRUE(f.scroll->clipView()->isFlipped());
    EXPECT_EQ(f.scroll->viewport(), f.scroll->clipView());
    // The viewport stays at the full 300 width even with the vertical bar showing.
    EXPECT_EQ(f.scroll->viewport()->width(), 300) << "the vertical bar lies over the content";
    EXPECT_FALSE(f.scroll->horizontalScrollBar()->isVisible()) << "a document as wide as the area needs no horizontal bar";
    EXPECT_TRUE(f.scroll->verticalScrollBar()->isVisible());
    EXPECT_GT(f.scroll->verticalScrollBar()->maximum(), 0);

    const QString dir = QStringLiteral(VANTIKO_BINARY_DIR "/whiteboard-rendering");
    QDir().mkpath(dir);
    f.document->setStyleSheet("background: #c8dcff");
    // Saves the window's picture to the build folder, to be looked at by eye.
    f.window.grab().save(dir + "/scroll-view.png");
}

TEST(FlippedScrollView, WithoutInteractionAClickReachesTheViewBeneath)
{
    ScrollFixture f(1000);
    QSignalSpy clicked(f.beneath, &QPushButton::clicked);
    // Through the window, so the click lands on whatever lies under the point.
    QTest::mouseClick(f.window.windowHandle(), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(clicked.count(), 0) << "the scroll view takes clicks while interactive";

    // With interaction off, the same click reaches the button under the scroll view.
    f.scroll->setUserInteractionState(false);
    EXPECT_FALSE(f.scroll->userInteractionState());
    QTest::mouseClick(f.window.windowHandle(), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(clicked.count(), 1);

    // Turning interaction back on takes clicks again, so the count stays at 1.
    f.scroll->setUserInteractionState(true);
    QTest::mouseClick(f.window.windowHandle(), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(clicked.count(), 1);
}

} // namespace
