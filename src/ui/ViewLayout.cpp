/*
 * Reads and changes a widget's geometry as floating-point parts. Every getter reads frame()
 * afresh, and every setter rebuilds the whole frame from the current one, changes only the part it
 * is given, and passes it to setFrame, where it is rounded to whole pixels. Setters are built on
 * one another: edge and centre setters move the origin and keep the size, while size setters keep
 * the origin.
 */
#include "ui/ViewLayout.h"

#include <QWidget>

namespace ViewLayout {

QRectF frame(const QWidget *view)
{
    return QRectF(view->geometry());
}

void setFrame(QWidget *view, const QRectF &frame)
{
    // This is the only place where rounding happens, so a chain of setters rounds once, at the
    // point the frame is applied.
    view->setGeometry(frame.toRect());
}

qreal left(const QWidget *view) { return frame(view).x(); }
qreal top(const QWidget *view) { return frame(view).y(); }
qreal right(const QWidget *view) { return frame(view).x() + frame(view).width(); }
qreal bottom(const QWidget *view) { return frame(view).y() + frame(view).height(); }
qreal width(const QWidget *view) { return frame(view).width(); }
qreal height(const QWidget *view) { return frame(view).height(); }
QPointF origin(const QWidget *view) { return frame(view).topLeft(); }
QSizeF size(const QWidget *view) { return frame(view).size(); }
QPointF center(const QWidget *view) { return frame(view).center(); }
qreal centerX(const QWidget *view) { return center(view).x(); }
qreal centerY(const QWidget *view) { return center(view).y(); }

void setOrigin(QWidget *view, const QPointF &origin)
{
    QRectF rect = frame(view);
    rect.moveTopLeft(origin);
    setFrame(view, rect);
}

void setSize(QWidget *view, const QSizeF &size)
{
    // The origin is kept, so a change of size grows or shrinks the frame toward the right and
    // bottom.
    setFrame(view, QRectF(origin(view), size));
}

void setLeft(QWidget *view, qreal left) { setOrigin(view, QPointF(left, top(view))); }
void setTop(QWidget *view, qreal top) { setOrigin(view, QPointF(left(view), top)); }
// The width is kept and the frame is moved: with a width of 100 and a right edge of 300, the left
// edge becomes 200.
void setRight(QWidget *view, qreal right) { setLeft(view, right - width(view)); }
void setBottom(QWidget *view, qreal bottom) { setTop(view, bottom - height(view)); }
void setWidth(QWidget *view, qreal width) { setSize(view, QSizeF(width, height(view))); }
void setHeight(QWidget *view, qreal height) { setSize(view, QSizeF(width(view), height)); }

void setCenter(QWidget *view, const QPointF &center)
{
    // The size is kept and the origin is moved by half the size: a 40x20 frame centred on (100,50)
    // gets its origin at (80,40).
    setOrigin(view, QPointF(center.x() - width(view) * 0.5, center.y() - height(view) * 0.5));
}

void setCenterX(QWidget *view, qreal centerX) { setCenter(view, QPointF(centerX, centerY(view))); }
void setCenterY(QWidget *view, qreal centerY) { setCenter(view, QPointF(centerX(view), centerY)); }

} // namespace ViewLayout
