/*
 * Shows one image stretched to the widget on both axes and lets mouse events pass through. Setting
 * an image or resizing builds a premultiplied copy at device-pixel size, and painting draws only
 * the exposed part of that copy.
 */
#include "whiteboard/CoursewarePageImageView.h"

#include <QPainter>
#include <QPaintEvent>

CoursewarePageImageView::CoursewarePageImageView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CoursewarePageImageView::setImage(const QImage &image)
{
    m_image = image;
    rescale();
    update();
}

void CoursewarePageImageView::resizeEvent(QResizeEvent *)
{
    rescale();
}

void CoursewarePageImageView::rescale()
{
    // At 300x200 with a ratio of 2, the copy is 600x400 device pixels.
    const QSize pixels = size() * devicePixelRatioF();
    // With no image or an empty size, the copy is cleared, so painting draws nothing.
    if (m_image.isNull() || pixels.isEmpty()) {
        m_scaled = QImage();
        return;
    }
    m_scaled = m_image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                   .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    m_scaled.setDevicePixelRatio(devicePixelRatioF());
}

void CoursewarePageImageView::paintEvent(QPaintEvent *event)
{
    if (m_scaled.isNull())
        return;
    QPainter painter(this);
    const QRect target = event->rect();
    const qreal dpr = m_scaled.devicePixelRatio();
    // The exposed rect is scaled by the ratio to pick the source: a 10x10 repaint at (5,5) with a
    // ratio of 2 reads 20x20 from (10,10).
    painter.drawImage(QRectF(target), m_scaled, QRectF(QPointF(target.topLeft()) * dpr, QSizeF(target.size()) * dpr));
}
