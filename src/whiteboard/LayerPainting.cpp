#include "whiteboard/LayerPainting.h"

#include "foundation/Threads.h"
#include "whiteboard/KQCommentPath.h"
#include "whiteboard/ShapeDrawing.h"

#include <QPainter>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <latch>
#include <map>
#include <vector>

namespace LayerPainting {
namespace {

// Fewer rows, or fewer shapes, than this per band cost more to share out than
// they save.
constexpr int kLeastBandRows = 64;
constexpr qsizetype kLeastShapesForBands = 16;
// Notes drawn beforehand for the bands may take up to this many layers'
// pixels; more, and one thread draws the layer.
constexpr qint64 kNoteImagesInLayers = 2;

struct Band {
    int firstRow = 0;
    int rows = 0;
    QRectF area; // in canvas coordinates
};

// A note drawn alone into a transparent image over its part of the layer, at
// the layer's device pixels, placed at whole device pixels. Text drawn from
// several threads does not come out the same pixel for pixel (each thread has
// font caches of its own), so a note is always drawn this way, once, by one
// thread, and then copied.
struct NoteImage {
    QImage image;
    QPointF topLeft; // in canvas coordinates
};

NoteImage drawNoteAlone(KQBaseShape &note, const QRectF &bounds, const QRect &rect, qreal dpr)
{
    const QRectF inLayer = bounds & QRectF(rect);
    if (inLayer.isEmpty())
        return {};
    const int left = int(std::floor((inLayer.left() - rect.x()) * dpr));
    const int top = int(std::floor((inLayer.top() - rect.y()) * dpr));
    const int right = int(std::ceil((inLayer.right() - rect.x()) * dpr));
    const int bottom = int(std::ceil((inLayer.bottom() - rect.y()) * dpr));
    NoteImage drawn;
    drawn.topLeft = QPointF(rect.x() + left / dpr, rect.y() + top / dpr);
    drawn.image = QImage(right - left, bottom - top, QImage::Format_ARGB32_Premultiplied);
    drawn.image.setDevicePixelRatio(dpr);
    drawn.image.fill(Qt::transparent);
    QPainter painter(&drawn.image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-drawn.topLeft);
    ShapeDrawing::drawShape(painter, note);
    return drawn;
}

void drawOne(QPainter &painter, KQBaseShape &shape, const NoteImage *note, const std::atomic_bool *cancelled)
{
    if (note) {
        if (!note->image.isNull())
            painter.drawImage(note->topLeft, note->image);
    } else {
        ShapeDrawing::drawShape(painter, shape, cancelled);
    }
}

void paintBand(uchar *pixels, const QImage &image, const QRect &rect, const ShapeList &shapes,
               const QList<QRectF> &bounds, const std::map<qsizetype, NoteImage> &notes, const Band &band,
               const std::atomic_bool *cancelled)
{
    const qreal dpr = image.devicePixelRatio();
    QImage rows(pixels + qsizetype(band.firstRow) * image.bytesPerLine(), image.width(), band.rows,
                image.bytesPerLine(), image.format());
    rows.setDevicePixelRatio(dpr);
    QPainter painter(&rows);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-rect.x(), -(rect.y() + band.firstRow / dpr));
    for (qsizetype i = 0; i < bounds.size(); ++i) {
        if (cancelled && cancelled->load(std::memory_order_relaxed))
            return;
        if (!bounds[i].intersects(band.area))
            continue;
        const auto note = notes.find(i);
        drawOne(painter, *shapes[i], note == notes.end() ? nullptr : &note->second, cancelled);
    }
}

int bandCountFor(const QImage &image, const ShapeList &shapes, const QList<QRectF> &bounds, const QRect &rect,
                 int threads)
{
    // By default one core is left to the main thread.
    if (threads <= 0)
        threads = std::max(1, QThread::idealThreadCount() - 1);
    if (shapes.size() < kLeastShapesForBands)
        return 1;
    const int count = std::clamp(image.height() / kLeastBandRows, 1, threads);
    if (count == 1)
        return 1;
    const qreal dpr = image.devicePixelRatio();
    double notePixels = 0;
    for (qsizetype i = 0; i < bounds.size(); ++i) {
        if (shapes[i]->kind() == KQBaseShape::Kind::Words) {
            const QRectF inLayer = bounds[i] & QRectF(rect);
            notePixels += inLayer.width() * inLayer.height() * dpr * dpr;
        }
    }
    const double layerPixels = double(image.width()) * image.height();
    return notePixels <= layerPixels * kNoteImagesInLayers ? count : 1;
}

} // namespace

QRectF paintBounds(KQBaseShape &shape)
{
    // Every shape is a path; rectangles and notes give bounds of their own.
    return static_cast<KQCommentPath &>(shape).paintBounds();
}

QRectF paintShapes(QImage &image, const QRect &rect, const ShapeList &shapes, const std::atomic_bool *cancelled,
                   int threads)
{
    QList<QRectF> bounds;
    bounds.reserve(shapes.size());
    QRectF covered;
    for (const auto &shape : shapes) {
        if (cancelled && cancelled->load(std::memory_order_relaxed))
            break;
        bounds.append(paintBounds(*shape));
        covered |= bounds.last();
    }
    const qreal dpr = image.devicePixelRatio();
    const int bandCount = bandCountFor(image, shapes, bounds, rect, threads);
    if (bandCount == 1) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-rect.topLeft());
        const QRectF area(rect);
        for (qsizetype i = 0; i < bounds.size(); ++i) {
            if (cancelled && cancelled->load(std::memory_order_relaxed))
                break;
            if (!bounds[i].intersects(area))
                continue;
            KQBaseShape &shape = *shapes[i];
            if (shape.kind() == KQBaseShape::Kind::Words) {
                const NoteImage note = drawNoteAlone(shape, bounds[i], rect, dpr);
                drawOne(painter, shape, &note, cancelled);
            } else {
                drawOne(painter, shape, nullptr, cancelled);
            }
        }
    } else {
        std::map<qsizetype, NoteImage> notes;
        for (qsizetype i = 0; i < bounds.size(); ++i) {
            if (shapes[i]->kind() == KQBaseShape::Kind::Words)
                notes.emplace(i, drawNoteAlone(*shapes[i], bounds[i], rect, dpr));
        }
        const int rowsPerBand = (image.height() + bandCount - 1) / bandCount;
        std::vector<Band> bands;
        for (int first = 0; first < image.height(); first += rowsPerBand) {
            const int rows = std::min(rowsPerBand, image.height() - first);
            bands.push_back({first, rows, QRectF(rect.x(), rect.y() + first / dpr, rect.width(), rows / dpr)});
        }
        // Taken once, here: asking for them detaches the image.
        uchar *pixels = image.bits();
        // The first band is painted here, the others on the pool.
        std::latch done(std::ptrdiff_t(bands.size()));
        for (size_t b = 1; b < bands.size(); ++b) {
            Threads::runGlobal([&, b] {
                paintBand(pixels, image, rect, shapes, bounds, notes, bands[b], cancelled);
                done.count_down();
            });
        }
        paintBand(pixels, image, rect, shapes, bounds, notes, bands[0], cancelled);
        done.arrive_and_wait();
    }
    // Shapes reach anywhere (a peer's coordinates are 64-bit): what they
    // painted lies within the image.
    return covered & QRectF(rect);
}

} // namespace LayerPainting
