#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

class QWidget;

// A widget's frame edges, centre and size as separate values, in its parent's
// coordinates. Right and bottom are x + width and y + height (unlike
// QRect::right()). Setters keep every other part of the frame and round once
// when the frame is applied.
namespace ViewLayout {

QRectF frame(const QWidget *view);
void setFrame(QWidget *view, const QRectF &frame);

qreal left(const QWidget *view);
qreal top(const QWidget *view);
qreal right(const QWidget *view);
qreal bottom(const QWidget *view);
qreal width(const QWidget *view);
qreal height(const QWidget *view);
QPointF origin(const QWidget *view);
QSizeF size(const QWidget *view);
QPointF center(const QWidget *view);
qreal centerX(const QWidget *view);
qreal centerY(const QWidget *view);

void setLeft(QWidget *view, qreal left);
void setTop(QWidget *view, qreal top);
void setRight(QWidget *view, qreal right);
void setBottom(QWidget *view, qreal bottom);
void setWidth(QWidget *view, qreal width);
void setHeight(QWidget *view, qreal height);
void setOrigin(QWidget *view, const QPointF &origin);
void setSize(QWidget *view, const QSizeF &size);
void setCenter(QWidget *view, const QPointF &center);
void setCenterX(QWidget *view, qreal centerX);
void setCenterY(QWidget *view, qreal centerY);

} // namespace ViewLayout
