#pragma once

#include "whiteboard/DrawingBudget.h"
#include "whiteboard/KQPoint.h"

#include <QByteArray>
#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// One mark on a board: a pen, line or eraser stroke, a rectangle, an ellipse or
// a text note. Received shapes come from the teacher's shape JSON in board
// units with the board's scale factor; the student's own shapes are made by the
// canvas in view points. Geometry is built once, on first use, and the parsed
// points are then freed.
//
// Drawing picks the routine by kind(), the exact class, and not by inheritance:
// a text note is also a rectangle.
//
// A shape is made on one thread (a received one where it is parsed) and then
// handed whole to the main thread, which owns it. The main thread lends
// shapes to the canvas's layer worker and leaves them alone until the worker
// is done: the worker builds their geometry and bounds first, and then its
// band threads draw them at once, reading only. Geometry built on first use
// is written only by the thread that holds the shape then.
class KQBaseShape
{
public:
    enum class Kind { Path, Rect, Words };

    // Received widths and sizes are kept within 0..16384 board units, the
    // largest board there is.
    static constexpr qint64 kLargestSize = 16384;
    // A received shape keeps at most this many points, far above what a hand
    // draws on a whole page; the rest are dropped.
    static constexpr qsizetype kMaxPoints = 10000;

    virtual ~KQBaseShape();
    KQBaseShape(const KQBaseShape &) = delete;
    KQBaseShape &operator=(const KQBaseShape &) = delete;

    // A new shape of the class, drawn by the student on this machine.
    template <class Shape> static std::shared_ptr<Shape> selfDrawShape()
    {
        auto shape = std::make_shared<Shape>();
        shape->m_isSelfDrawShape = true;
        return shape;
    }

    Kind kind() const { return m_kind; }

    // Fills a received shape from its shape JSON. Only the keys that describe a
    // mark are read ("color", "drawMode", "lineWidth", and for notes "text" and
    // "size"): whether the shape is the student's own, and its stored form,
    // are never taken from a peer. The points come separately, parsed.
    virtual void setReceivedShapeInfo(const QJsonObject &info);

    // The mark's keys of the live shape command at the board's scale factor:
    // "color", "drawMode", "lineWidth" and "points", and for notes "size" and
    // "text", widths and sizes turned into board units. Those board units are
    // kept for the stored form.
    QJsonObject liveShapeInfo(double scale);

    // The stored form (the JSON text of "color", "drawMode", "lineWidth",
    // "points", and for notes "text" and "size"), built on first use; the
    // points text is then emptied, the stored form keeps it.
    QString roomShapeInfoJson();

    bool isSelfDrawShape() const { return m_isSelfDrawShape; }
    QString drawMode() const { return m_drawMode; }
    void setDrawMode(const QString &mode) { m_drawMode = mode; }
    QString color() const { return m_color; }
    void setColor(const QString &color);
    // Nothing calls it: empties the colour text.
    void clearOriginalColor() { setColor(QString()); }
    QString points() const { return m_points; }
    void setPoints(const QString &points) { m_points = points; }
    double bbScaleFactor() const { return m_bbScaleFactor; }
    void setBbScaleFactor(double factor) { m_bbScaleFactor = factor; }
    QString pointsJson() const { return m_pointsJson; }
    void setPointsJson(const QString &json) { m_pointsJson = json; }
    QString commandShapeInfoJson() const { return m_commandShapeInfoJson; }
    void setCommandShapeInfoJson(const QString &json) { m_commandShapeInfoJson = json; }

    // The drawing work a DrawingBudget counted the shape for when it took
    // it; none for the student's own shapes.
    DrawingBudget::Work drawingWork() const { return m_drawingWork; }
    void setDrawingWork(const DrawingBudget::Work &work) { m_drawingWork = work; }

    // The colour of the colour text, parsed when the text is set (so drawing on
    // a worker writes nothing of the shape's colour).
    QColor rgb_color() const { return m_rgbColor; }

    const QList<KQPoint> &transedPoints() const { return m_transedPoints; }
    void setTransedPoints(QList<KQPoint> points) { m_transedPoints = std::move(points); }
    // The point at the index scaled by the shape's factor; (0,0) for an index
    // outside the points, negative ones included.
    QPointF scaledPointAtIndex(qsizetype index);
    // Drops the parsed points; long lists are freed on a worker thread.
    void clearPoints();

    // "(r,g,b)": three parts between the first "(" and the following ")", each
    // read leniently and kept to 0..255. Anything else is black.
    static QColor colorFromText(const QString &text);
    // Appends one point of a points text, "x,y,t|", x and y rounded to whole
    // numbers as printf's "%.0f" does.
    static void appendPointText(QByteArray &pointsText, double x, double y, qint64 timeMs);
    // A view width or size in board units at the scale, truncated toward zero;
    // a scale that is not a positive number counts as 1.
    static qint64 boardUnits(double value, double scale);

protected:
    explicit KQBaseShape(Kind kind) : m_kind(kind) {}

    // Writes the mark's keys with the widths and sizes in board units.
    virtual void writeShapeInfo(QJsonObject &info) const;
    // Keeps the widths and sizes in board units at the scale.
    virtual void keepBoardUnits(double scale);

private:
    const Kind m_kind;
    bool m_isSelfDrawShape = false;
    QString m_drawMode;
    QString m_color;
    QString m_points;
    double m_bbScaleFactor = 0;
    QString m_pointsJson;
    QString m_commandShapeInfoJson;
    std::optional<QString> m_roomShapeInfoJson;
    QColor m_rgbColor = Qt::black;
    QList<KQPoint> m_transedPoints;
    DrawingBudget::Work m_drawingWork;
};
