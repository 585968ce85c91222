#pragma once

#include "whiteboard/KQCommentPath.h"

#include <QRectF>

#include <optional>

// A received rectangle ("03") or ellipse ("04"): the box from the first point
// to the last, in view points, stroked with mitred corners.
class KQCommentRect : public KQCommentPath
{
public:
    KQCommentRect() : KQCommentRect(Kind::Rect) {}

    // The box in view points, worked out once: origin the first point, size
    // the last point minus the first (negative when drawn up or left).
    QRectF scaleRect();
    void setScaleRect(const QRectF &rect) { m_scaleRect = rect; }
    QRectF paintBounds() override;

protected:
    explicit KQCommentRect(Kind kind) : KQCommentPath(kind) {}

    LineControl::StrokedPath buildBezierPath() override;
    virtual QRectF buildScaleRect();
    // The box between the first and the last point; frees the points.
    QRectF rectOfPoints();

private:
    std::optional<QRectF> m_scaleRect;
};
