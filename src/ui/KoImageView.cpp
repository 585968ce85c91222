/*
 * Shows one icon, either fitted with its proportions kept or stretched over the whole view. The
 * static painter lets other widgets draw an image with the same rules. Each setter schedules a
 * repaint. The view lets mouse events through to whatever lies beneath it.
 */
#include "ui/KoImageView.h"

#include <QPainter>

KoImageView::KoImageView(QWidget *parent)
    : QWidget(parent)
{
    // Clicks and hovers reach the widgets underneath, so the image can sit over interactive
    // controls.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void KoImageView::setImage(const QIcon &image)
{
    m_image = image;
    update();
}

void KoImageView::setImageScaling(Scaling scaling)
{
    m_scaling = scaling;
    update();
}

void KoImageView::paintImage(QPainter *painter, const QIcon &image, const QRect &rect, Scaling scaling,
                             QIcon::Mode mode)
{
    // A null icon or an empty target draws nothing.
    if (image.isNull() || rect.isEmpty())
        return;
    if (scaling == Scaling::ProportionallyUpOrDown) {
        image.paint(painter, rect, Qt::AlignCenter, mode);
        return;
    }
    // Render at the full target size and stretch what the icon gives (a
    // vector image keeps its proportions when rendered).
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QPixmap pixmap = image.pixmap(rect.size(), ratio, mode);
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(rect, pixmap);
    painter->restore();
}

void KoImageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A disabled view paints the icon in its disabled mode.
    paintImage(&painter, m_image, rect(), m_scaling, isEnabled() ? QIcon::Normal : QIcon::Disabled);
}
