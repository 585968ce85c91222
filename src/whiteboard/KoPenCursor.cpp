/*
 * Maps a pen state to a cursor description; the KoPenModel overload reads only authDraw, drawMode
 * and lineWidth and passes them on.
 */
#include "whiteboard/KoPenCursor.h"

#include "whiteboard/KoPenModel.h"

KoPenCursor KoPenCursor::cursorFor(bool authDraw, const QString &drawMode, qint64 lineWidth,
                                   const ImageSize &imageSize)
{
    if (!authDraw)
        return {Shape::Arrow, {}, {}};
    const bool pen = drawMode == KoPenModel::kPenMode;
    const bool eraser = drawMode == KoPenModel::kEraserMode;
    if (pen || eraser) {
        // The name is the tool prefix followed by the width in decimal: a pen of width 3 gives
        // "mousePen3", an eraser of width 15 gives "eraser15".
        const QString name = QStringLiteral("%1%2").arg(pen ? "mousePen" : "eraser").arg(lineWidth);
        // An empty callback, or no picture of that name, falls through to the crosshair.
        if (const std::optional<QSize> size = imageSize ? imageSize(name) : std::nullopt) {
            // The pen's tip is drawn in the lower left corner; the eraser is
            // centred on the pointer.
            const QPoint hotSpot = pen ? QPoint(1, size->height() - 1) : QPoint(size->width() / 2, size->height() / 2);
            return {Shape::Image, name, hotSpot};
        }
    }
    // Line, rectangle, ellipse and text modes always get the crosshair.
    return {Shape::Crosshair, {}, {}};
}

KoPenCursor KoPenCursor::cursorFor(const KoPenModel &pen, const ImageSize &imageSize)
{
    return cursorFor(pen.authDraw(), pen.drawMode(), pen.lineWidth(), imageSize);
}
