#include "whiteboard/DrawingBudget.h"

#include "whiteboard/KQCommentPath.h"
#include "whiteboard/KQCommentWords.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A board is never shown larger than its own size: a factor beyond 1, which
// sizing never sets, counts as 1.
double budgetScale(const KQBaseShape &shape)
{
    const double factor = std::abs(shape.bbScaleFactor());
    return std::isfinite(factor) ? std::min(factor, 1.0) : 1.0;
}

// Coordinates are taken as reals before they are subtracted: the difference
// of two 64-bit coordinates from a peer may not fit 64 bits.
double span(qint64 from, qint64 to)
{
    return std::abs(double(to) - double(from));
}

double distance(const KQPoint &a, const KQPoint &b, double scale)
{
    return std::hypot(span(a.x(), b.x()), span(a.y(), b.y())) * scale;
}

// A piece's area, no larger than the largest layer; a piece of no finite
// size covers the whole layer.
double pieceArea(double area)
{
    return std::isfinite(area) ? std::min(area, DrawingBudget::kLargestPieceArea) : DrawingBudget::kLargestPieceArea;
}

// The view width of a stroke or an outline: a line of no width is drawn one
// pixel wide.
double penWidth(const KQBaseShape &shape, double scale)
{
    return std::max(1.0, double(static_cast<const KQCommentPath &>(shape).lineWidth()) * scale);
}

// The work of a stroke's point: the point, and the segment from the point
// before it, if any.
DrawingBudget::Work pointWork(const KQPoint *before, const KQPoint &point, double scale, double width)
{
    DrawingBudget::Work work;
    work.points = 1;
    const double length = before ? distance(*before, point, scale) : 0;
    work.strokedLength = length;
    work.coveredArea = pieceArea((length + width) * width);
    return work;
}

} // namespace

DrawingBudget::Work DrawingBudget::workOf(const KQBaseShape &shape)
{
    const QList<KQPoint> &points = shape.transedPoints();
    const double scale = budgetScale(shape);
    Work work;
    if (shape.kind() == KQBaseShape::Kind::Path) {
        const double width = penWidth(shape, scale);
        for (qsizetype i = 0; i < points.size(); ++i)
            work += pointWork(i > 0 ? &points[i - 1] : nullptr, points[i], scale, width);
    } else {
        work.points = points.size();
        if (points.size() > 1) {
            // A rectangle or an ellipse from its first point to its last; a
            // note lays out its text in that box.
            const double width = span(points.first().x(), points.last().x()) * scale;
            const double height = span(points.first().y(), points.last().y()) * scale;
            work.strokedLength = 2 * (width + height);
        }
        if (shape.kind() == KQBaseShape::Kind::Rect) {
            const double pen = penWidth(shape, scale);
            work.coveredArea = pieceArea((work.strokedLength + 4 * pen) * pen);
        }
    }
    if (!std::isfinite(work.strokedLength))
        work.strokedLength = std::numeric_limits<double>::infinity();
    if (shape.kind() == KQBaseShape::Kind::Words) {
        const auto &note = static_cast<const KQCommentWords &>(shape);
        work.characters = note.text().size();
        const double fontPixels = std::clamp(double(note.size()) * scale, 1.0, KQCommentWords::kLargestFontPixels);
        work.coveredArea = pieceArea(double(work.characters) * fontPixels * fontPixels);
    }
    return work;
}

DrawingBudget::Work &DrawingBudget::Work::operator+=(const Work &other)
{
    points += other.points;
    strokedLength += other.strokedLength;
    coveredArea += other.coveredArea;
    characters += other.characters;
    return *this;
}

DrawingBudget::Work &DrawingBudget::Work::operator-=(const Work &other)
{
    points -= other.points;
    strokedLength -= other.strokedLength;
    coveredArea -= other.coveredArea;
    characters -= other.characters;
    return *this;
}

bool DrawingBudget::isWithinBudget(const Work &work)
{
    return work.points <= kPoints && work.strokedLength <= kStrokedLength && work.coveredArea <= kCoveredArea
           && work.characters <= kCharacters;
}

bool DrawingBudget::take(KQBaseShape &shape)
{
    if (m_spent)
        return false;
    const Work work = workOf(shape);
    if (fits(work)) {
        add(work);
        shape.setDrawingWork(work);
        return true;
    }
    m_spent = true;
    return shape.kind() == KQBaseShape::Kind::Path && cutToFit(shape);
}

bool DrawingBudget::fits(const Work &work) const
{
    Work total = m_used;
    total += work;
    return isWithinBudget(total);
}

void DrawingBudget::add(const Work &work)
{
    m_used += work;
}

bool DrawingBudget::cutToFit(KQBaseShape &stroke)
{
    QList<KQPoint> points = stroke.transedPoints();
    const double scale = budgetScale(stroke);
    const double width = penWidth(stroke, scale);
    Work kept;
    qsizetype count = 0;
    for (; count < points.size(); ++count) {
        Work next = kept;
        next += pointWork(count > 0 ? &points[count - 1] : nullptr, points[count], scale, width);
        if (!fits(next))
            break;
        kept = next;
    }
    if (count == 0)
        return false;
    qWarning("board: a received stroke is longer than one command may draw; it is cut after %lld of its %lld points",
             static_cast<long long>(count), static_cast<long long>(points.size()));
    points.resize(count);
    stroke.setTransedPoints(std::move(points));
    add(kept);
    stroke.setDrawingWork(kept);
    return true;
}
