/*
 * Draws one round item cell and reports its clicks: setItemInfo loads the named picture at the
 * widget's pixel ratio and repaints, paintEvent clips that picture to a rounded square and adds a
 * ring while the shared info is selected, and a left press calls the delegate.
 */
#include "classroom/beauty/KoFaceUnityItem.h"

#include "ui/BundleImage.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

KoFaceUnityItem::KoFaceUnityItem(QWidget *parent)
    : QWidget(parent)
{
    resize(kSize, kSize);
    setAttribute(Qt::WA_TranslucentBackground);
}

QColor KoFaceUnityItem::borderColor()
{
    return QColor(72, 148, 255);
}

void KoFaceUnityItem::setItemInfo(std::shared_ptr<KoFaceItemInfo> itemInfo)
{
    m_itemInfo = std::move(itemInfo);
    const QIcon icon = m_itemInfo ? BundleImage::imageNamed(m_itemInfo->itemName) : QIcon();
    // With no info the pixmap is null, so the cell paints nothing.
    m_image = icon.pixmap(QSize(kSize, kSize), devicePixelRatioF());
    update();
}

void KoFaceUnityItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    QPainterPath round;
    round.addRoundedRect(bounds, 17, 17);
    painter.setClipPath(round);
    painter.drawPixmap(bounds, m_image, QRectF(QPointF(), m_image.deviceIndependentSize()));
    if (const int width = borderWidth()) {
        // The ring lies inside the bounds, as a layer's border does.
        painter.setPen(QPen(borderColor(), width));
        painter.setBrush(Qt::NoBrush);
        // Insetting by half the pen width keeps the 2-pixel ring's outer edge on the bounds
        // instead of half outside the clip.
        painter.drawRoundedRect(bounds.adjusted(width / 2.0, width / 2.0, -width / 2.0, -width / 2.0), 16, 16);
    }
}

void KoFaceUnityItem::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && m_delegate)
        m_delegate->faceUnityItemWasClicked(this);
}

void KoFaceUnityItem::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Only the first click of a sequence counts.
    event->accept();
}
