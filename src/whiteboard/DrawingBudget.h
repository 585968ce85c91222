#pragma once

#include <QtGlobal>

class KQBaseShape;

// The drawing work that one received command may cause, so that any command
// is drawn within about a second and the commands behind it follow: at most
// so many points, so long a stroked outline (in view pixels, at the scale the
// shapes were made for) and so many characters of notes. Shapes are counted
// as they are made, before any geometry is built.
class DrawingBudget
{
public:
    static constexpr qint64 kPoints = 300000;
    // About 12,000 strokes across a whole full-HD board.
    static constexpr double kStrokedLength = 5e6;
    static constexpr qint64 kCharacters = 20000;

    struct Work {
        qint64 points = 0;
        double strokedLength = 0;
        qint64 characters = 0;
    };

    // The work of drawing a received shape; an outline of no finite length
    // counts as longer than any budget.
    static Work workOf(const KQBaseShape &shape);

    // Takes the shape's work from what is left, or nothing and false when it
    // does not fit.
    bool take(const KQBaseShape &shape);

private:
    Work m_used;
};
