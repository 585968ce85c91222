#include "whiteboard/DrawingBudget.h"

#include "whiteboard/KQCommentWords.h"

#include <algorithm>
#include <cmath>
#include <limits>

DrawingBudget::Work DrawingBudget::workOf(const KQBaseShape &shape)
{
    const QList<KQPoint> &points = shape.transedPoints();
    // A board is never shown larger than its own size: a factor beyond 1,
    // which sizing never sets, counts as 1.
    const double factor = std::abs(shape.bbScaleFactor());
    const double scale = std::isfinite(factor) ? std::min(factor, 1.0) : 1.0;
    const auto distance = [&](qsizetype a, qsizetype b) {
        return std::hypot(double(points[b].x() - points[a].x()), double(points[b].y() - points[a].y())) * scale;
    };
    Work work;
    work.points = points.size();
    if (shape.kind() == KQBaseShape::Kind::Path) {
        for (qsizetype i = 1; i < points.size(); ++i)
            work.strokedLength += distance(i - 1, i);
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

bool DrawingBudget::take(const KQBaseShape &shape)
{
    const Work work = workOf(shape);
    if (m_used.points + work.points > kPoints || m_used.strokedLength + work.strokedLength > kStrokedLength ||
        m_used.characters + work.characters > kCharacters)
        return false;
    m_used.points += work.points;
    m_used.strokedLength += work.strokedLength;
    m_used.characters += work.characters;
    return true;
}
