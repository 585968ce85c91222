#pragma once

#include "whiteboard/KQBaseShape.h"
#include "whiteboard/LineControl.h"

#include <optional>

// A stroked mark: a received pen, line or eraser stroke, or any path the
// student drew here (rectangles and ellipses included). lineWidth is in board
// units for a received shape and in view points for the student's own.
//
// A received stroke keeps its points compactly, in view points; its path is
// built from them each time it is drawn rather than kept (a path takes about
// five times the memory of its points).
class KQCommentPath : public KQBaseShape
{
public:
    KQCommentPath() : KQCommentPath(Kind::Path) {}

    void setReceivedShapeInfo(const QJsonObject &info) override;

    qint64 lineWidth() const { return m_lineWidth; }
    void setLineWidth(qint64 width) { m_lineWidth = width; }

    // The view width: lineWidth times the scale factor, worked out once (so
    // threads drawing the shape at once only read it).
    double scalePenSize();
    void setScalePenSize(double size) { m_scalePenSize = size; }

    // The path in view points, built from the points on first use and kept,
    // unless the canvas has set one.
    const LineControl::StrokedPath &shapeBezierPath();
    // The path to draw: the one kept, or one built anew and not kept.
    LineControl::StrokedPath drawingPath();
    // The points in view points, made from the parsed points on first use
    // (which are then freed).
    const QList<QPointF> &viewPoints();
    // Where drawing the shape may paint, in view points.
    virtual QRectF paintBounds();
    void setShapeBezierPath(LineControl::StrokedPath path) { m_shapeBezierPath = std::move(path); }
    // The same path to grow in place: the canvas extends the student's stroke
    // with every drag event without copying it.
    LineControl::StrokedPath &editableBezierPath();

protected:
    explicit KQCommentPath(Kind kind) : KQBaseShape(kind) {}

    virtual LineControl::StrokedPath buildBezierPath();
    void writeShapeInfo(QJsonObject &info) const override;
    void keepBoardUnits(double scale) override;

private:
    qint64 m_lineWidth = 0;
    std::optional<double> m_scalePenSize;
    // The width the live command carried, in board units.
    std::optional<qint64> m_boardLineWidth;
    std::optional<LineControl::StrokedPath> m_shapeBezierPath;
    std::optional<QList<QPointF>> m_viewPoints;
};
