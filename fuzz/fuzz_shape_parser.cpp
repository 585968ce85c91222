// A received shape command or a room state's shape list over any text: the
// shapes that come out stay within their bounds (points, note text, font and
// line sizes) and draw onto a small layer without crashing or reading out of
// bounds.

#include "whiteboard/KQCommentModelFilter.h"
#include "whiteboard/KQCommentPath.h"
#include "whiteboard/KQCommentWords.h"
#include "whiteboard/ShapeDrawing.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkAndDraw(QPainter &painter, KQBaseShape &shape)
{
    check(shape.transedPoints().size() <= KQBaseShape::kMaxPoints);
    if (shape.kind() == KQBaseShape::Kind::Words) {
        auto &words = static_cast<KQCommentWords &>(shape);
        check(words.text().size() <= KQCommentWords::kMaxTextLength);
        check(words.font().pixelSize() >= 1 && words.font().pixelSize() <= KQCommentWords::kLargestFontPixels);
    } else {
        const double width = static_cast<KQCommentPath &>(shape).scalePenSize();
        check(std::isfinite(width) && width >= 0 && width <= KQBaseShape::kLargestSize);
    }
    ShapeDrawing::drawShape(painter, shape);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qSetMessagePattern(QStringLiteral("%{if-critical}%{message}%{endif}"));
    new QGuiApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QImage layer(64, 48, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    QPainter painter(&layer);
    painter.setRenderHint(QPainter::Antialiasing);
    for (double scale : {0.5, 1e300}) {
        if (auto shape = KQCommentModelFilter::drawActionWithShapeInfo(text, scale))
            checkAndDraw(painter, *shape);
        if (auto shapes = KQCommentModelFilter::blanKBoardWithShapsJsonData(text, scale)) {
            check(shapes->size() <= KQCommentModelFilter::kMaxRoomStateShapes);
            for (const auto &shape : *shapes)
                checkAndDraw(painter, *shape);
        }
    }
    return 0;
}
