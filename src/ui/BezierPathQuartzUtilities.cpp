/*
 * Copies a path element by element into a new QPainterPath, tracking where the current subpath
 * started to decide whether the copy must be closed at the end.
 */
#include "ui/BezierPathQuartzUtilities.h"

namespace BezierPathQuartzUtilities {

std::optional<QPainterPath> quartzPath(const QPainterPath &path)
{
    const int count = path.elementCount();
    if (count == 0)
        return std::nullopt;

    QPainterPath result;
    // Starts true, so a path of moves only gets no closeSubpath.
    bool closed = true;
    QPointF subpathStart;
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        switch (element.type) {
        case QPainterPath::MoveToElement:
            subpathStart = element;
            result.moveTo(element);
            break;
        case QPainterPath::LineToElement:
            result.lineTo(element);
            closed = QPointF(element) == subpathStart;
            break;
        case QPainterPath::CurveToElement: {
            // A curve is stored as its first control point followed by two
            // data elements: the second control point and the end point.
            if (i + 2 >= count)
                return result;
            const QPointF end = path.elementAt(i + 2);
            result.cubicTo(element, path.elementAt(i + 1), end);
            closed = end == subpathStart;
            // Skips the two data elements just used; the data-element case below only sees stray
            // ones, which are ignored.
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    if (!closed)
        result.closeSubpath();
    return result;
}

} // namespace BezierPathQuartzUtilities
