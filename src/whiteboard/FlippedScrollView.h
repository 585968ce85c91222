#pragma once

#include <QPointF>
#include <QRectF>
#include <QScrollArea>

class FlippedClipView;

// The vertically scrolling container of the classroom's views. Its vertical
// bar lies over the content, so the content keeps the area's full width. When
// userInteractionState is off, the area and everything in it let clicks pass
// to what lies beneath.
class FlippedScrollView : public QScrollArea
{
    Q_OBJECT

public:
    explicit FlippedScrollView(QWidget *parent = nullptr);
    explicit FlippedScrollView(const QRectF &frame, QWidget *parent = nullptr);

    bool isFlipped() const { return true; }
    FlippedClipView *clipView() const;

    bool userInteractionState() const { return m_userInteractionState; }
    void setUserInteractionState(bool state);

    void scrollToTop();
    // Scrolls only when the document reaches the point's y plus the clip
    // view's height; otherwise the request is dropped, not clamped.
    void scrollDocumentToPoint(const QPointF &point);
    // Nothing calls it: scrolls to the end of the document.
    void scrollToBottom();

private:
    void scrollClipViewTo(const QPointF &point);
    double documentHeight() const;

    bool m_userInteractionState = true;
};
