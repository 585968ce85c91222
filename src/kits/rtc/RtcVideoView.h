#pragma once

#include <QImage>
#include <QWidget>

// Draws a video stream inside the view a canvas names: a child that always
// fills its parent and paints the latest frame. Mode 1 (hidden) covers the
// view, centred, cropping what overflows; mode 2 (fit) shows the whole frame.
// It takes no mouse events, so the view under it keeps its clicks.
class RtcVideoView : public QWidget
{
    Q_OBJECT

public:
    RtcVideoView(QWidget *host, int renderMode);

    void setFrame(const QImage &frame);
    const QImage &frame() const { return m_frame; }
    int renderMode() const { return m_renderMode; }

    // The part of a frame that covers a target of the given size (mode 1), or
    // the place inside the target where the whole frame fits (mode 2).
    static QRectF coverSource(QSizeF frame, QSizeF target);
    static QRectF fitTarget(QSizeF frame, QSizeF target);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_frame;
    int m_renderMode;
};
