#include "whiteboard/DrawingBudget.h"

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

} // namespace

DrawingBudget::Work DrawingBudget::workOf(const KQBaseShape &shape)
{
    const QList<KQPoint> &points = shape.transedPoints();
    const double scale = budgetScale(shape);
    Work work;
    work.points = points.size();
    if (shape.kind() == KQBaseShape::Kind::Path) {
        for (qsizetype i = 1; i < points.size(); ++i)
            work.strokedLength += distance(points[i - 1], points[i], scale);
    } else if (points.size() > 1) {
        // A rectangle or an ellipse from its first point to its last; a note
        // lays out its text in that box.
        const double width = span(points.first().x(), points.last().x()) * scale;
        const double height = span(points.first().y(), points.last().y()) * scale;
        work.strokedLength = 2 * (width + height);
    }
    if (!std::isfinite(work.strokedLength))
        work.strokedLength = std::numeric_limits<double>::infinity();
    if (shape.kind() == KQBaseShape::Kind::Words)
        work.characters = static_cast<const KQCommentWords &>(shape).text().size();
    return work;
}

DrawingBudget::Work &DrawingBudget::Work::operator+=(const Work &other)
{
    points += other.points;
    strokedLength += other.strokedLength;
    characters += other.characters;
    return *this;
}

DrawingBudget::Work &DrawingBudget::Work::operator-=(const Work &other)
{
    points -= other.points;
    strokedLength -= other.strokedLength;
    characters -= other.characters;
    return *this;
}

bool DrawingBudget::isWithinBudget(const Work &work)
{
    return work.points <= kPoints && work.strokedLength <= kStrokedLength && work.characters <= kCharacters;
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
    Work kept;
    qsizetype count = 0;
    for (; count < points.size(); ++count) {
        Work next = kept;
        next.points += 1;
        if (count > 0)
            next.strokedLength += distance(points[count - 1], points[count], scale);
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
