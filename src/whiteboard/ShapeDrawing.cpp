#include "whiteboard/ShapeDrawing.h"

#include "whiteboard/KQCommentWords.h"

#include <QPainter>
#include <QTextDocument>

#include <cmath>

namespace ShapeDrawing {
namespace {

const QString kEraserMode = QStringLiteral("07");

// A path is stroked in pieces of at most this many elements or about this
// length of control polygon, each starting where the one before ended. The
// rasteriser's work for one outline grows far faster than its size once the
// outline is long and crosses itself (a stroke scattered over the board);
// small pieces keep every outline small. Each piece is a path of its own, so
// threads drawing one shape at once share nothing but reads of its elements.
constexpr int kPieceElements = 48;
constexpr double kPieceLength = 400;

void strokeInPieces(QPainter &painter, const QPainterPath &path, const std::atomic_bool *cancelled)
{
    const int count = path.elementCount();
    QPainterPath piece;
    double length = 0;
    QPointF last;
    const auto reach = [&](const QPointF &p) {
        length += std::hypot(p.x() - last.x(), p.y() - last.y());
        last = p;
    };
    int i = 0;
    while (i < count) {
        const QPainterPath::Element element = path.elementAt(i);
        if (element.isMoveTo()) {
            piece.moveTo(element);
            last = element;
            ++i;
        } else if (element.isLineTo()) {
            piece.lineTo(element);
            reach(element);
            ++i;
        } else if (element.isCurveTo() && i + 2 < count) {
            piece.cubicTo(element, path.elementAt(i + 1), path.elementAt(i + 2));
            reach(element);
            reach(path.elementAt(i + 1));
            reach(path.elementAt(i + 2));
            i += 3;
        } else {
            ++i; // a curve cut short: nothing to stroke
        }
        if ((piece.elementCount() >= kPieceElements || length >= kPieceLength) && i < count) {
            if (cancelled && cancelled->load(std::memory_order_relaxed))
                return;
            painter.drawPath(piece);
            const QPointF end = piece.currentPosition();
            piece.clear();
            piece.moveTo(end);
            length = 0;
        }
    }
    if (piece.elementCount() > 1)
        painter.drawPath(piece);
}

// Qt strokes nothing for a path whose points all coincide; with round caps
// that is a dot of the line's width.
void strokePath(QPainter &painter, const LineControl::StrokedPath &stroked, const QColor &color,
                const std::atomic_bool *cancelled = nullptr)
{
    if (stroked.isSinglePoint()) {
        if (stroked.capStyle != Qt::RoundCap)
            return;
        const double radius = stroked.lineWidth / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QPointF(stroked.path.elementAt(0)), radius, radius);
        return;
    }
    painter.setPen(stroked.pen(color));
    painter.setBrush(Qt::NoBrush);
    strokeInPieces(painter, stroked.path, cancelled);
}

void drawPath(QPainter &painter, KQCommentPath &shape, const std::atomic_bool *cancelled)
{
    painter.save();
    if (shape.drawMode() == kEraserMode) {
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        strokePath(painter, shape.drawingPath(), Qt::black, cancelled);
    } else {
        strokePath(painter, shape.drawingPath(), shape.rgb_color(), cancelled);
    }
    painter.restore();
}

void drawRect(QPainter &painter, KQCommentRect &shape)
{
    painter.save();
    strokePath(painter, shape.drawingPath(), shape.rgb_color());
    painter.restore();
}

void drawWords(QPainter &painter, KQCommentWords &shape)
{
    const QRectF box = shape.scaleRect();
    const std::unique_ptr<QTextDocument> text = shape.textStorage();
    text->setTextWidth(box.width());
    painter.save();
    painter.translate(box.topLeft());
    text->drawContents(&painter);
    painter.restore();
}

} // namespace

void drawShape(QPainter &painter, KQBaseShape &shape, const std::atomic_bool *cancelled)
{
    switch (shape.kind()) {
    case KQBaseShape::Kind::Path:
        drawPath(painter, static_cast<KQCommentPath &>(shape), cancelled);
        break;
    case KQBaseShape::Kind::Rect:
        drawRect(painter, static_cast<KQCommentRect &>(shape));
        break;
    case KQBaseShape::Kind::Words:
        drawWords(painter, static_cast<KQCommentWords &>(shape));
        break;
    }
}

} // namespace ShapeDrawing
