/*
 * A scroll area with a FlippedClipView viewport, no frame, an always-on vertical bar and one
 * overlay style shared by both bars. Every scroll request goes through scrollClipViewTo, which
 * turns positions into bar values. The document height is the content widget's height, or 0 when
 * there is no content widget.
 */
#include "whiteboard/FlippedScrollView.h"

#include "whiteboard/FlippedClipView.h"
#include "whiteboard/OverlayScrollBarStyle.h"

#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>

FlippedScrollView::FlippedScrollView(QWidget *parent) : QScrollArea(parent)
{
    setViewport(new FlippedClipView);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The view is the style's parent, so the style lives as long as the view and both bars.
    auto *overlay = new OverlayScrollBarStyle(this);
    verticalScrollBar()->setStyle(overlay);
    horizontalScrollBar()->setStyle(overlay);
}

FlippedScrollView::FlippedScrollView(const QRectF &frame, QWidget *parent) : FlippedScrollView(parent)
{
    setGeometry(frame.toRect());
}

FlippedClipView *FlippedScrollView::clipView() const
{
    return static_cast<FlippedClipView *>(viewport());
}

void FlippedScrollView::setUserInteractionState(bool state)
{
    m_userInteractionState = state;
    setAttribute(Qt::WA_TransparentForMouseEvents, !state);
}

void FlippedScrollView::scrollToTop()
{
    scrollClipViewTo(QPointF(0, 0));
}

void FlippedScrollView::scrollDocumentToPoint(const QPointF &point)
{
    // With a document 1000 high and a viewport 600 high, a point at y 400 scrolls, while one at y
    // 401 is ignored.
    if (documentHeight() >= viewport()->height() + point.y())
        scrollClipViewTo(point);
}

void FlippedScrollView::scrollToBottom()
{
    // With no content, or content shorter than the viewport, this target is negative, and the bar
    // clamps it to its minimum.
    scrollClipViewTo(QPointF(0, documentHeight() - viewport()->height()));
}

namespace {

// A scroll bar value for a position from outside, which may be anything.
int barValue(double position)
{
    if (!std::isfinite(position))
        return 0;
    // NaN and infinities become 0, and large values are clamped before the conversion to int,
    // which could not hold them.
    return int(std::clamp(std::round(position), double(INT_MIN), double(INT_MAX)));
}

} // namespace

void FlippedScrollView::scrollClipViewTo(const QPointF &point)
{
    // The bars clamp each value to their own range, so a point beyond the content stops at the
    // end.
    horizontalScrollBar()->setValue(barValue(point.x()));
    verticalScrollBar()->setValue(barValue(point.y()));
}

double FlippedScrollView::documentHeight() const
{
    return widget() ? widget()->height() : 0;
}
