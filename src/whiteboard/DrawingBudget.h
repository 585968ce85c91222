#pragma once

#include <QtGlobal>

class KQBaseShape;

// The drawing work that one received command may cause, so that any command
// is drawn within about a second and the commands behind it follow: at most
// so many points, so long a stroked outline (in view pixels, at the scale the
// shapes were made for), so much area covered and so many characters of
// notes. Shapes are counted
// as they are made, before any geometry is built; each shape taken keeps the
// work it was counted for. The canvas holds no more received work than this
// either, so that redrawing the whole board is bounded the same way.
class DrawingBudget
{
public:
    static constexpr qint64 kPoints = 300000;
    // About 1,300 strokes across a whole full-HD board, or 5,000 hand-drawn
    // strokes of 500 pixels each.
    static constexpr double kStrokedLength = 2.5e6;
    static constexpr qint64 kCharacters = 20000;
    // Square view pixels that strokes, outlines and note text cover, each
    // piece (a stroke's segment, an outline, a note's text) counted no
    // larger than the largest layer it is drawn into. Filling this much of
    // wide outlines takes about a second; strokes up to 60 pixels wide reach
    // the length bound first.
    static constexpr double kCoveredArea = 1.5e8;
    static constexpr double kLargestPieceArea = 4.0 * 1920 * 1080;

    struct Work {
        qint64 points = 0;
        double strokedLength = 0;
        double coveredArea = 0;
        qint64 characters = 0;

        Work &operator+=(const Work &other);
        Work &operator-=(const Work &other);
    };

    // Within every bound above.
    static bool isWithinBudget(const Work &work);

    // The work of drawing a received shape: a stroke's segments cover their
    // length and the width once more (the joins), times the width; a box or
    // an ellipse its outline times the width; a note a square of its font
    // size per character. An outline of no finite length counts as longer
    // than any budget.
    static Work workOf(const KQBaseShape &shape);

    // Takes the shape's work from what is left. A stroke that does not fit
    // whole keeps its points up to where the budget runs out, which spends
    // it; any other shape that does not fit is not taken. False when nothing
    // was taken.
    bool take(KQBaseShape &shape);
    // Nothing more fits.
    bool isSpent() const { return m_spent; }

private:
    bool fits(const Work &work) const;
    void add(const Work &work);
    // Cuts a stroke after its last point that fits; false when not even its
    // first one does.
    bool cutToFit(KQBaseShape &stroke);

    Work m_used;
    bool m_spent = false;
};
