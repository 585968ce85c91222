#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class KoPenModel;

// Which cursor the board shows for a pen state: the arrow while drawing is not
// allowed, the pen or eraser picture of the current width (named
// "mousePen<width>" / "eraser<width>") where such a picture exists, else the
// crosshair. A pure rule, so the view maps it to a real cursor.
struct KoPenCursor {
    enum class Shape { Arrow, Crosshair, Image };
    // The size of the named cursor picture, or nothing when there is none.
    using ImageSize = std::function<std::optional<QSize>(const QString &name)>;

    Shape shape = Shape::Arrow;
    QString imageName;
    QPoint hotSpot;

    static KoPenCursor cursorFor(bool authDraw, const QString &drawMode, qint64 lineWidth, const ImageSize &imageSize);
    static KoPenCursor cursorFor(const KoPenModel &pen, const ImageSize &imageSize);
};
