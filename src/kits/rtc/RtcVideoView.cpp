/*
 * Paints the latest frame over a host widget, as a child that ignores the mouse and follows the
 * host's size through an event filter. setFrame() stores the image and schedules a repaint.
 * paintEvent() places the frame by render mode: fit mode letterboxes the whole frame on black
 * through fitTarget(), and any other mode crops the frame's centre through coverSource() to fill
 * the widget.
 */
#include "kits/rtc/RtcVideoView.h"

#include "kits/rtc/AgoraRtcVideoCanvas.h"

#include <QEvent>
#include <QPainter>

RtcVideoView::RtcVideoView(QWidget *host, int renderMode)
    : QWidget(host)
    , m_renderMode(renderMode)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // Starts at the host's size; later resizes arrive through the event filter.
    setGeometry(host->rect());
    host->installEventFilter(this);
    show();
}

void RtcVideoView::setFrame(const QImage &frame)
{
    m_frame = frame;
    update();
}

QRectF RtcVideoView::coverSource(QSizeF frame, QSizeF target)
{
    if (frame.isEmpty() || target.isEmpty())
        return {};
    // The larger scale makes the frame overflow in one direction. A 640 x 480 frame into 320 x 120
    // uses max(0.5, 0.25) = 0.5, which shows a 640 x 240 band starting at y 120.
    const double scale = std::max(target.width() / frame.width(), target.height() / frame.height());
    const QSizeF shown(target.width() / scale, target.height() / scale);
    return {(frame.width() - shown.width()) / 2, (frame.height() - shown.height()) / 2, shown.width(),
            shown.height()};
}

QRectF RtcVideoView::fitTarget(QSizeF frame, QSizeF target)
{
    if (frame.isEmpty() || target.isEmpty())
        return {};
    // The smaller scale keeps the whole frame inside. 640 x 480 into 320 x 120 uses 0.25, giving a
    // 160 x 120 picture at x 80.
    const double scale = std::min(target.width() / frame.width(), target.height() / frame.height());
    const QSizeF shown(frame.width() * scale, frame.height() * scale);
    return {(target.width() - shown.width()) / 2, (target.height() - shown.height()) / 2, shown.width(),
            shown.height()};
}

bool RtcVideoView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        // Keeps the view on top of the host's other children after each resize.
        raise();
    }
    return QWidget::eventFilter(watched, event);
}

void RtcVideoView::paintEvent(QPaintEvent *)
{
    // With no frame nothing is drawn, and since the widget is not opaque the host shows through.
    if (m_frame.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF target = size();
    if (m_renderMode == AgoraVideoRenderModeFit) {
        painter.fillRect(rect(), Qt::black);
        painter.drawImage(fitTarget(m_frame.size(), target), m_frame);
    } else {
        painter.drawImage(QRectF(QPointF(0, 0), target), m_frame, coverSource(m_frame.size(), target));
    }
}
