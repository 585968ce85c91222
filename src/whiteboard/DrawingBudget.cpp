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

double distance(const KQPoint &a, const KQPoint &b, double scale)
{
    return std::hypot(double(b.x() - a.x()), double(b.y() - a.y())) * scale;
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
        const double width = std::abs(double(points.last().x() - points.first().x())) * scale;
        const double height = std::abs(double(points.last().y() - points.first().y())) * scale;
        work.strokedLength = 2 * (width + height);
    }
    if (!std::isfinite(work.strokedLength))
        work.strokedLength = std::numeric_limits<double>::infinity();
    if (shape.kind() == KQBaseShape::Kind::Words)
        work.characters = static_cast<const KQCommentWords &>(shape).text().size();
    return work;
}

bool DrawingBudget::take(KQBaseShape &shape)
{
    if (m_spent)
        return false;
    const Work work = workOf(shape);
    if (fits(work)) {
        add(work);
        return true;
    }
    m_spent = true;
    return shape.kind() == KQBaseShape::Kind::Path && cutToFit(shape);
}

bool DrawingBudget::fits(const Work &work) const
{
    return m_used.points + work.points <= kPoints && m_used.strokedLength + work.strokedLength <= kStrokedLength &&
           m_used.characters + work.characters <= kCharacters;
}

void DrawingBudget::add(const Work &work)
{
    m_used.points += work.points;
    m_used.strokedLength += work.strokedLength;
    m_used.characters += work.characters;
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
    return true;
}
