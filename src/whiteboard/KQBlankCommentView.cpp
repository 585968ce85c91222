/*
 * A transparent drawing surface over a page on which the student draws strokes, lines, rectangles,
 * ellipses and text notes, and on which shapes handed in through drawShapes are shown. Every shape
 * lives in m_shapeModels and is painted into one cached layer image. A whole rebuild or a batch of
 * up to 400 queued shapes is drawn on m_layerQueue, and layerJobDone takes the result back on the
 * main thread, where results of cancelled or superseded jobs are dropped by job number. While a
 * job runs, the main thread may still draw the student's own shapes into the layer: m_layerEdits
 * counts those edits and m_drawnDuringJob lists the shapes that must be drawn again over the job's
 * result. A stroke runs press, moves, release, and its JSON then goes to the delegate.
 */
#include "whiteboard/KQBlankCommentView.h"

#include "courses/KoUserAgroaInfo.h"
#include "foundation/JsonValue.h"
#include "foundation/Threads.h"
#include "ui/BackgroundColor.h"
#include "whiteboard/KQBlankBoardStatus.h"
#include "whiteboard/KQCommentPath.h"
#include "whiteboard/KQCommentWords.h"
#include "whiteboard/KoNoteTextView.h"
#include "whiteboard/KoPenModel.h"
#include "whiteboard/LayerPainting.h"
#include "whiteboard/ShapeDrawing.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>

namespace {

// An incremental job takes at most this many queued shapes; the rest wait for the next job, which
// layerJobDone schedules.
constexpr qsizetype kShapesPerJob = 400;

// The area to redraw around points of a stroke: their bounds grown by half the
// width and a pixel.
QRectF spanOf(std::initializer_list<QPointF> points, double w)
{
    // Starting from infinities lets the first point set every bound; callers always pass at least
    // one point. Example: points (10,10) and (20,30) with w 4 give the rect (7,7,16,26).
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const QPointF &p : points) {
        minX = std::min(minX, p.x());
        minY = std::min(minY, p.y());
        maxX = std::max(maxX, p.x());
        maxY = std::max(maxY, p.y());
    }
    return QRectF(minX - (w / 2 + 1), minY - (w / 2 + 1), maxX - minX + w + 2, maxY - minY + w + 2);
}

bool isFreehand(const QString &mode)
{
    // Only pen and eraser strokes are drawn into the layer while the mouse moves; every other mode
    // is previewed until release.
    return mode == KoPenModel::kPenMode || mode == KoPenModel::kEraserMode;
}

} // namespace

KQBlankCommentView::KQBlankCommentView(QWidget *parent)
    : KoFlippedView(parent), m_clock([] { return KoUserAgroaInfo::shareRole().timeStampNUM(); })
{
    // Transparent over the page: no background of its own.
    BackgroundColor::setBackgroundColor(this, QColor());
    setAttribute(Qt::WA_NoSystemBackground);
}

KQBlankCommentView::~KQBlankCommentView()
{
    cancelLayerJob();
}

void KQBlankCommentView::setUserInteractionEnabled(bool enabled)
{
    m_userInteractionEnabled = enabled;
    // A disabled view lets presses through to what lies beneath; mousePressEvent checks the flag
    // as well.
    setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
}

double KQBlankCommentView::scale() const
{
    // With no board the scale is 0, which canStartStroke rejects.
    return m_bbStatus ? m_bbStatus->bbScaleFactor() : 0;
}

// Points are divided by the scale: without a board state, or at a scale that is
// not a positive number, they would be infinite.
bool KQBlankCommentView::canStartStroke() const
{
    const double s = scale();
    return m_bbStatus && std::isfinite(s) && s > 0;
}

// ---- Shapes and the layer

void KQBlankCommentView::drawShapes(const ShapeList &shapes)
{
    if (shapes.isEmpty())
        return;
    // No note is taller per line than the canvas.
    for (const auto &shape : shapes) {
        // A note's font is capped at the canvas height, but never below 1 pixel, even when the
        // view has no height yet.
        if (shape->kind() == KQBaseShape::Kind::Words)
            static_cast<KQCommentWords &>(*shape).setLargestFontPixels(std::max(1, height()));
    }
    // Shapes handed in go beneath the stroke under way so that it stays on top. Example: models
    // [A, S] with S under way and shapes [B, C] become [A, B, C, S].
    const qsizetype strokeIndex = m_strokeUnderWay ? m_shapeModels.indexOf(m_strokeUnderWay) : -1;
    if (strokeIndex >= 0) {
        for (qsizetype i = 0; i < shapes.size(); ++i)
            m_shapeModels.insert(strokeIndex + i, shapes[i]);
    } else {
        m_shapeModels.append(shapes);
    }
    // They are queued for an incremental job, and their drawing work is added to the total that
    // the budget limits.
    m_unrendered.append(shapes);
    for (const auto &shape : shapes)
        m_receivedWork += shape->drawingWork();
    letGoOfOldestReceivedShapes();
    scheduleLayerWork();
}

void KQBlankCommentView::letGoOfOldestReceivedShapes()
{
    // Nothing is let go while the total still fits the budget.
    if (DrawingBudget::isWithinBudget(m_receivedWork))
        return;
    ShapeList kept;
    std::unordered_set<const KQBaseShape *> letGo;
    for (const auto &shape : std::as_const(m_shapeModels)) {
        const DrawingBudget::Work work = shape->drawingWork();
        // Walking from the front, each shape with points or characters is dropped until the total
        // fits again; shapes with no such work are always kept.
        const bool received = work.points > 0 || work.characters > 0;
        if (received && !DrawingBudget::isWithinBudget(m_receivedWork)) {
            m_receivedWork -= work;
            letGo.insert(shape.get());
        } else {
            kept.append(shape);
        }
    }
    m_shapeModels = kept;
    // Dropped shapes leave the job queue too, but pixels already in the layer stay until it is
    // next rebuilt.
    m_unrendered.removeIf([&](const auto &shape) { return letGo.count(shape.get()) > 0; });
    qWarning("board: the board holds more received drawing than it may redraw at once; its %lld oldest received "
             "shapes are let go",
             static_cast<long long>(letGo.size()));
}

void KQBlankCommentView::drawShape(const std::shared_ptr<KQBaseShape> &shape)
{
    // A null shape is ignored.
    if (shape)
        drawShapes({shape});
}

void KQBlankCommentView::clearBlankBoard()
{
    ShapeList kept;
    // The stroke under way survives a clear, because the mouse is still extending it.
    if (m_strokeUnderWay && m_shapeModels.contains(m_strokeUnderWay))
        kept.append(m_strokeUnderWay);
    // Nothing to do when only that stroke is left and no job is running or queued.
    if (m_shapeModels == kept && !hasLayerWork())
        return;
    m_shapeModels = kept;
    // No shape handed in remains, so their work total starts again from zero.
    m_receivedWork = {};
    // A layer of the wrong size is rebuilt on the worker. Otherwise, with at most one shape left,
    // the layer is redrawn here, keeping its rect and pixel ratio.
    if (isLayerStale()) {
        rebuildLayerOnWorker();
    } else {
        // Only the stroke under way is left, which the main thread owns.
        cancelLayerJob();
        m_unrendered.clear();
        m_drawnDuringJob.clear();
        m_rebuildWanted = false;
        m_layer = renderShapes(m_layerRect, m_layer.devicePixelRatio(), kept);
        ++m_layerEdits;
    }
    update();
}

QRect KQBlankCommentView::wantedLayerRect() const
{
    // The layer's cost is width × height × dpr² pixels; the whole canvas is used when that fits
    // kMaxLayerPixels.
    const QRect whole = rect();
    if (whole.isEmpty())
        return {};
    const qreal dpr = devicePixelRatioF();
    const double pixelsPerRow = double(whole.width()) * dpr * dpr;
    if (double(whole.height()) * pixelsPerRow <= double(kMaxLayerPixels))
        return whole;
    // Too large: the visible part and as much around it as the budget allows.
    QRect visible = visibleRegion().boundingRect();
    // With nothing visible, the top row serves as the anchor.
    if (visible.isEmpty())
        visible = QRect(0, 0, whole.width(), 1);
    // The rows stay in widget units because pixelsPerRow already includes dpr². Example: visible
    // rows 100..299 with a budget of 600 rows give extra 200 and a top of -100, which is moved to
    // 0, so rows 0..599 are used.
    const int rows = std::max(visible.height(), int(double(kMaxLayerPixels) / pixelsPerRow));
    const int extra = std::max(0, rows - visible.height()) / 2;
    QRect wanted(0, visible.top() - extra, whole.width(), rows);
    if (wanted.top() < 0)
        wanted.moveTop(0);
    if (wanted.bottom() > whole.bottom())
        wanted.moveBottom(whole.bottom());
    return wanted & whole;
}

QImage KQBlankCommentView::renderShapes(const QRect &rect, qreal devicePixelRatio, const ShapeList &shapes,
                                        const std::atomic_bool *cancelled, int threads)
{
    // An empty rect gives a null image, and drawIntoLayer and drawOwnShapesOnTop then do nothing.
    if (rect.isEmpty())
        return {};
    // The image is sized in device pixels, and its pixel ratio lets shapes be painted in widget
    // coordinates.
    QImage image(rect.size() * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    LayerPainting::paintShapes(image, rect, shapes, cancelled, threads);
    return image;
}

void KQBlankCommentView::redrawLayer()
{
    // This is a synchronous full redraw. It waits until the worker is idle, and it clears the
    // rebuild that stopLayerWork may have asked for, since this redraw replaces it.
    stopLayerWork();
    m_rebuildWanted = false;
    m_unrendered.clear();
    m_drawnDuringJob.clear();
    // Recording the size makes isLayerStale false afterwards.
    m_layerCanvasSize = size();
    m_layerRect = wantedLayerRect();
    m_layer = renderShapes(m_layerRect, devicePixelRatioF(), m_shapeModels);
    ++m_layerEdits;
}

bool KQBlankCommentView::isLayerStale() const
{
    // The layer is stale when it was built for a canvas size other than the current one.
    return m_layerCanvasSize != size();
}

void KQBlankCommentView::scheduleLayerWork()
{
    // Only one job runs at a time; layerJobDone schedules the next.
    if (m_layerJob != 0)
        return;
    // A layer of the wrong size forces a whole rebuild ahead of any queued batch.
    if (isLayerStale())
        m_rebuildWanted = true;
    if (m_rebuildWanted)
        startLayerJob(true);
    else if (!m_unrendered.isEmpty())
        startLayerJob(false);
}

void KQBlankCommentView::startLayerJob(bool whole)
{
    // Job numbers only grow, so a result whose number is not m_layerJob belongs to a cancelled or
    // older job.
    const quint64 job = ++m_lastLayerJob;
    m_layerJob = job;
    // Each job gets its own cancel flag; cancelLayerJob sets the current one.
    m_layerCancel = std::make_shared<std::atomic_bool>(false);
    ShapeList shapes;
    QImage base;
    QRect rect;
    qreal pixelRatio = devicePixelRatioF();
    if (whole) {
        // The stroke under way is the main thread's: it is drawn on top when
        // the layer comes back.
        m_rebuildWanted = false;
        m_unrendered.clear();
        m_drawnDuringJob.clear();
        shapes = m_shapeModels;
        if (m_strokeUnderWay && shapes.removeOne(m_strokeUnderWay))
            m_drawnDuringJob.append(m_strokeUnderWay);
        rect = wantedLayerRect();
        // The size and rect being rebuilt are kept so that resizeEvent and paintEvent do not start
        // the same rebuild again.
        m_rebuildSize = size();
        m_rebuildRect = rect;
    } else {
        // A long batch (a room state) is handed back in parts, so the board
        // fills as it is drawn.
        shapes = m_unrendered.first(std::min(m_unrendered.size(), kShapesPerJob));
        m_unrendered.remove(0, shapes.size());
        // The part of the stroke under way drawn from now on is missing from
        // the job's copy of the layer: it is drawn again when the job is back,
        // also once the stroke has ended.
        const bool strokeShown = m_strokeUnderWay && m_shapeModels.contains(m_strokeUnderWay);
        if (strokeShown && !m_drawnDuringJob.contains(m_strokeUnderWay))
            m_drawnDuringJob.append(m_strokeUnderWay);
        // The worker paints on this copy; QImage's implicit sharing detaches it on write, so
        // m_layer is not changed by the worker.
        base = m_layer;
        rect = m_layerRect;
        pixelRatio = m_layer.devicePixelRatio();
    }
    // This is compared on return to tell whether the main thread drew into the layer meanwhile.
    const quint64 editsAtStart = m_layerEdits;
    const QSize canvasSize = size();
    // A null last marks a whole job in layerJobDone. An incremental job always has shapes, because
    // it starts only when the queue is not empty.
    const std::shared_ptr<KQBaseShape> last = whole || shapes.isEmpty() ? nullptr : shapes.last();
    KQBlankCommentView *view = this;
    m_layerQueue.async([view, job, whole, shapes, base, rect, pixelRatio, editsAtStart, canvasSize, last,
                        cancel = m_layerCancel, gate = m_layerJobGate] {
        // An optional hook run on the worker before any drawing.
        if (gate)
            gate();
        QImage image = whole ? renderShapes(rect, pixelRatio, shapes, cancel.get()) : base;
        QRectF covered = rect;
        // For a batch, covered is the area its shapes painted; for a whole job it is the full
        // rect.
        if (!whole && !image.isNull())
            covered = LayerPainting::paintShapes(image, rect, shapes, cancel.get());
        // A cancelled job returns nothing; the destructor cancels the running job this way.
        if (cancel->load())
            return;
        Threads::dispatchMainAsync(view, [view, job, image, rect, covered, editsAtStart, canvasSize, last] {
            view->layerJobDone(job, image, rect, covered, editsAtStart, canvasSize, last);
        });
    });
}

void KQBlankCommentView::layerJobDone(quint64 job, const QImage &image, const QRect &rect, const QRectF &covered,
                                      quint64 editsAtStart, const QSize &canvasSize,
                                      const std::shared_ptr<KQBaseShape> &last)
{
    const bool whole = last == nullptr;
    // Results of a cancelled or superseded job are dropped.
    if (job != m_layerJob)
        return;
    m_layerJob = 0;
    m_rebuildSize = QSize();
    m_rebuildRect = QRect();
    // With no main-thread edits the image is taken as it is. Otherwise only the covered area is
    // copied in, and the student's strokes elsewhere stay.
    if (whole || m_layerEdits == editsAtStart) {
        m_layer = image;
        m_layerRect = rect;
        m_layerCanvasSize = canvasSize;
    } else {
        // The student drew meanwhile: the worker's pixels where its shapes
        // painted, the student's shapes again on top.
        QPainter painter(&m_layer);
        painter.translate(-m_layerRect.topLeft());
        painter.setClipRect(covered);
        // Source mode replaces those pixels, transparency included, instead of blending the
        // worker's image over the old one.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QRectF(rect), image);
    }
    drawOwnShapesOnTop(whole ? QRectF() : covered, last);
    update();
    // The next batch or a pending rebuild starts from here.
    scheduleLayerWork();
    // Once no work remains, no shape needs drawing over a returning job.
    if (!hasLayerWork())
        m_drawnDuringJob.clear();
}

// The student's shapes drawn since the work began that lie above the shapes
// just drawn (after the last of them), drawn again where those painted.
void KQBlankCommentView::drawOwnShapesOnTop(const QRectF &clip, const std::shared_ptr<KQBaseShape> &last)
{
    // Only own shapes placed after the batch's last shape are redrawn. A null last gives -1, so
    // every own shape still on the board is redrawn. Example: models [A, B, S] with last B (index
    // 1) redraw S (index 2); shapes already removed have index -1 and are skipped.
    const qsizetype lastIndex = last ? m_shapeModels.indexOf(last) : -1;
    ShapeList own;
    for (const auto &shape : std::as_const(m_drawnDuringJob)) {
        if (m_shapeModels.indexOf(shape) > lastIndex)
            own.append(shape);
    }
    if (own.isEmpty() || m_layer.isNull())
        return;
    QPainter painter(&m_layer);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-m_layerRect.topLeft());
    if (clip.isValid())
        painter.setClipRect(clip);
    for (const auto &shape : std::as_const(own))
        ShapeDrawing::drawShape(painter, *shape);
}

void KQBlankCommentView::cancelLayerJob()
{
    // The flag stops the running worker, and zeroing the job number drops a result already on its
    // way.
    if (m_layerCancel)
        m_layerCancel->store(true);
    m_layerJob = 0;
    m_rebuildSize = QSize();
    m_rebuildRect = QRect();
}

void KQBlankCommentView::rebuildLayerOnWorker()
{
    cancelLayerJob();
    // With the old job cancelled, the whole rebuild can start at once.
    m_rebuildWanted = true;
    scheduleLayerWork();
}

void KQBlankCommentView::stopLayerWork()
{
    // A cancelled job's work would be lost, so a rebuild is asked for to redo it.
    if (m_layerJob != 0) {
        cancelLayerJob();
        m_rebuildWanted = true;
    }
    // This blocks until the queue has no work left.
    m_layerQueue.waitForIdle();
}

void KQBlankCommentView::drawIntoLayer(const std::function<void(QPainter &)> &draw)
{
    // A layer of another size is being rebuilt: what is drawn now is drawn
    // again when it comes back.
    if (isLayerStale()) {
        // The drawing is skipped here. The shape is already in m_shapeModels, so the rebuild that
        // is scheduled draws it.
        scheduleLayerWork();
        return;
    }
    if (m_layer.isNull())
        return;
    QPainter painter(&m_layer);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-m_layerRect.topLeft());
    draw(painter);
    // Counting the edit makes a returning batch patch the layer instead of replacing it.
    ++m_layerEdits;
}

void KQBlankCommentView::drawOwnShape(const std::shared_ptr<KQBaseShape> &shape)
{
    // A shape drawn while a job runs is remembered so that it can be drawn again over the job's
    // result.
    if (hasLayerWork())
        m_drawnDuringJob.append(shape);
    drawIntoLayer([&](QPainter &painter) { ShapeDrawing::drawShape(painter, *shape); });
}

void KQBlankCommentView::paintStaleLayer(QPainter &painter)
{
    // The old layer is stretched to the current canvas. Example: a layer built at 800×600 in a
    // 1600×1200 view gives sx = sy = 2, and its rect (0,0,800,600) fills (0,0,1600,1200).
    if (m_layer.isNull() || m_layerCanvasSize.isEmpty())
        return;
    const double sx = double(width()) / m_layerCanvasSize.width();
    const double sy = double(height()) / m_layerCanvasSize.height();
    const QRectF target(m_layerRect.x() * sx, m_layerRect.y() * sy, m_layerRect.width() * sx,
                        m_layerRect.height() * sy);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_layer);
}

// The student's shapes that the layer coming back will take, over the area
// where no layer of this size shows them, on top of the old layer scaled
// when asked for. They are drawn into a picture first, so that an erasure
// clears only what lies beneath it on the board. No job has these shapes:
// they are the main thread's.
void KQBlankCommentView::paintAwaitingLayer(QPainter &painter, const QRegion &area, bool withStaleLayer)
{
    if (m_drawnDuringJob.isEmpty()) {
        if (withStaleLayer)
            paintStaleLayer(painter);
        return;
    }
    const QRect box = area.boundingRect();
    const qreal dpr = devicePixelRatioF();
    // The picture covers the area's bounding box in device pixels.
    QImage picture(box.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    QPainter onPicture(&picture);
    onPicture.translate(-box.topLeft());
    if (withStaleLayer)
        paintStaleLayer(onPicture);
    onPicture.setRenderHint(QPainter::Antialiasing);
    for (const auto &shape : std::as_const(m_drawnDuringJob))
        ShapeDrawing::drawShape(onPicture, *shape);
    onPicture.end();
    painter.save();
    // The clip limits the drawing to the area itself, not its whole bounding box.
    painter.setClipRegion(area);
    painter.drawImage(box.topLeft(), picture);
    painter.restore();
}

void KQBlankCommentView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect exposed = event->rect();
    if (isLayerStale()) {
        // The old layer, scaled, until the rebuilt one comes back.
        scheduleLayerWork();
        paintAwaitingLayer(painter, exposed, true);
    } else {
        const QRect wanted = wantedLayerRect();
        // The rebuild starts only when the exposed area leaves the layer and neither the current
        // nor the in-flight rect is the wanted one, so repeated paints while scrolling do not
        // restart it.
        if (!m_layerRect.contains(exposed) && wanted != m_layerRect && wanted != m_rebuildRect) {
            // Scrolled past the layer of a large canvas: it is rebuilt over
            // the part now visible, on the worker.
            rebuildLayerOnWorker();
        }
        const QRect target = exposed & m_layerRect;
        if (!target.isEmpty()) {
            const qreal dpr = m_layer.devicePixelRatio();
            // The source is in the layer's device pixels, offset from its top left. Example: layer
            // top 500, exposed top 520 and dpr 2 give a source y of 40.
            const QRectF source(QPointF(target.topLeft() - m_layerRect.topLeft()) * dpr,
                                QSizeF(target.size()) * dpr);
            painter.drawImage(QRectF(target), m_layer, source);
        }
        const QRegion beyondLayer = QRegion(exposed) - m_layerRect;
        const qreal dpr = devicePixelRatioF();
        // An exposed area larger than the layer budget is treated as a snapshot request.
        const bool snapshot = double(exposed.width()) * exposed.height() * dpr * dpr > double(kMaxLayerPixels);
        if (!beyondLayer.isEmpty() && snapshot) {
            // A picture larger than any layer (a snapshot of the whole
            // board): the shapes beyond the layer drawn for that part alone,
            // now.
            const QRect rest = beyondLayer.boundingRect();
            // The worker is stopped while the shapes are rendered here, then work is scheduled
            // again.
            stopLayerWork();
            painter.drawImage(rest.topLeft(), renderShapes(rest, dpr, m_shapeModels));
            scheduleLayerWork();
        } else if (!beyondLayer.isEmpty()) {
            // Scrolled past the layer: what the student draws there shows now.
            paintAwaitingLayer(painter, beyondLayer, false);
        }
    }
    // The previewed line, rectangle or ellipse is drawn over the layer on each paint, never into
    // it, until release.
    if (m_previewing) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(m_currentPath.pen(m_previewColor));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(m_currentPath.path);
    }
}

void KQBlankCommentView::resizeEvent(QResizeEvent *)
{
    // The rebuild starts unless one for this very size is already running.
    if (isLayerStale() && m_rebuildSize != size())
        rebuildLayerOnWorker();
}

// ---- Strokes

void KQBlankCommentView::appendPoint(const QPointF &p)
{
    // Points are stored in board units with their time. Example: at scale 2 the point (100,50) is
    // stored as (50,25).
    const double s = scale();
    KQBaseShape::appendPointText(m_pointsStr, p.x() / s, p.y() / s, m_clock());
    // Only the last three view points are kept, for smoothing.
    if (m_points.size() == 3)
        m_points.removeFirst();
    m_points.append(p);
}

void KQBlankCommentView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_userInteractionEnabled || !canStartStroke())
        return;
    m_isContentUpdate = true;
    const QPointF p = event->position();
    const KoPenModel &pen = KoPenModel::sharePen();
    const QString mode = pen.drawMode();
    // Text mode saves any open note and opens a new one here; no stroke starts.
    if (mode == KoPenModel::kTextMode) {
        saveNoteTextViewInfo();
        addNoteTextViewAtPoint(p);
        return;
    }
    m_pointsStr.clear();
    m_points.clear();
    appendPoint(p);
    m_startPoint = p;
    auto path = KQBaseShape::selfDrawShape<KQCommentPath>();
    path->setDrawMode(mode);
    path->setColor(pen.colorString());
    path->setLineWidth(pen.lineWidth());
    m_shapeM = path;
    m_previewColor = pen.color();
    m_currentPath = LineControl::koBezirePath(double(pen.lineWidth()));
    m_tracking = true;
    // A freehand path joins the shapes and the layer at once, as the stroke under way; the
    // zero-length line makes a single press show a dot.
    if (isFreehand(mode)) {
        path->setShapeBezierPath(m_currentPath);
        QPainterPath &grown = path->editableBezierPath().path;
        grown.moveTo(p);
        grown.lineTo(p);
        m_strokeUnderWay = path;
        m_shapeModels.append(path);
        drawOwnShape(path);
        update(spanOf({p}, double(pen.lineWidth())).toAlignedRect());
        return;
    }
    if (mode == KoPenModel::kLineMode) {
        m_currentPath.path.moveTo(p);
        m_currentPath.path.lineTo(p);
    } else if (mode == KoPenModel::kRectMode) {
        m_currentPath.path.moveTo(p);
        LineControl::drawRectToPoint(m_currentPath, p);
    } else if (mode == KoPenModel::kEllipseMode) {
        const double width = m_currentPath.lineWidth;
        // A fresh oval path is returned, so the pen's line width is put back.
        m_currentPath = LineControl::bezierPathWithOvalFromPoint(p, p);
        m_currentPath.lineWidth = width;
    }
    m_previewing = true;
    update(previewBounds().toAlignedRect());
}

void KQBlankCommentView::mouseMoveEvent(QMouseEvent *event)
{
    // Moves do nothing unless a press started a stroke.
    if (!m_tracking || !m_shapeM)
        return;
    const QPointF p = event->position();
    // Only freehand strokes record moves; other shapes send just their start and end points.
    if (isFreehand(m_shapeM->drawMode()))
        appendPoint(p);
    moveToPoint(p, false);
}

void KQBlankCommentView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_tracking || !m_shapeM)
        return;
    m_tracking = false;
    const QPointF p = event->position();
    appendPoint(p);
    moveToPoint(p, true);
    sendShapeData();
}

QRectF KQBlankCommentView::previewBounds() const
{
    // The preview's control points grown by half the line width and a pixel.
    const double margin = m_currentPath.lineWidth / 2 + 1;
    return m_currentPath.path.controlPointRect().adjusted(-margin, -margin, margin, margin);
}

void KQBlankCommentView::moveToPoint(const QPointF &p, bool isMouseUp)
{
    const QString mode = m_shapeM->drawMode();
    if (isFreehand(mode)) {
        drawfreeLineWithPoint(p, isMouseUp);
        return;
    }
    // The old bounds are joined with the new ones so that the previous preview is erased too.
    const QRectF before = previewBounds();
    if (mode == KoPenModel::kLineMode) {
        QPainterPath line;
        line.moveTo(m_startPoint);
        line.lineTo(p);
        m_currentPath.path = line;
    } else if (mode == KoPenModel::kRectMode) {
        LineControl::drawRectToPoint(m_currentPath, p);
    } else if (mode == KoPenModel::kEllipseMode) {
        const double width = m_currentPath.lineWidth;
        m_currentPath = LineControl::bezierPathWithOvalFromPoint(m_startPoint, p);
        m_currentPath.lineWidth = width;
    } else {
        // An unknown mode draws nothing.
        return;
    }
    if (isMouseUp)
        finishPreviewedShape(p);
    else
        update((before | previewBounds()).toAlignedRect());
}

void KQBlankCommentView::finishPreviewedShape(const QPointF &p)
{
    // On release the preview ends, and the path is added to the shapes and drawn into the layer.
    const QRectF before = previewBounds();
    m_previewing = false;
    auto path = std::static_pointer_cast<KQCommentPath>(m_shapeM);
    path->setShapeBezierPath(m_currentPath);
    m_shapeModels.append(path);
    drawOwnShape(path);
    update((before | spanOf({m_startPoint, p}, m_currentPath.lineWidth)).toAlignedRect());
}

// One smoothing step: the stroke runs through the midpoints of its points, each
// reached by the curve whose control point is the point between them, so the
// finished path equals the one a receiver builds from the same points.
void KQBlankCommentView::drawfreeLineWithPoint(const QPointF &p, bool isMouseUp)
{
    // The curve from the previous midpoint c, bent towards q, to the new midpoint m is drawn as a
    // cubic with controls two thirds of the way to q. Example: c (0,0), q (3,0), p (3,6) give m
    // (3,3), control1 (2,0) and control2 (3,1).
    LineControl::StrokedPath &stroked = static_cast<KQCommentPath &>(*m_shapeM).editableBezierPath();
    const QPointF c = stroked.path.currentPosition();
    const double w = stroked.lineWidth;
    QPainterPath segment(c);
    QRectF dirty;
    if (m_points.size() == 3) {
        const QPointF q = m_points[1];
        const QPointF m = (q + p) / 2;
        const QPointF control1 = (c + 2 * q) / 3;
        const QPointF control2 = (2 * q + m) / 3;
        stroked.path.cubicTo(control1, control2, m);
        segment.cubicTo(control1, control2, m);
        QPointF e = m;
        // On release the path also runs on to the last point itself.
        if (isMouseUp) {
            stroked.path.lineTo(p);
            segment.lineTo(p);
            e = p;
        }
        dirty = spanOf({c, q, e}, w);
    } else {
        // With fewer than three points it runs straight to the midpoint of the first and last
        // points, or to p on release.
        const QPointF target = isMouseUp ? p : (m_points.first() + m_points.last()) / 2;
        dirty = LineControl::dirtyAreaOfLineWithControlToPoint(stroked, target);
        segment.lineTo(target);
    }
    // A segment that is only a line back to its own start is not drawn: it has just two elements
    // and ends at c.
    if (segment.currentPosition() != c || segment.elementCount() > 2)
        strokeSegment(segment);
    update(dirty.toAlignedRect());
}

void KQBlankCommentView::strokeSegment(const QPainterPath &segment)
{
    auto &shape = static_cast<KQCommentPath &>(*m_shapeM);
    const LineControl::StrokedPath &stroked = shape.shapeBezierPath();
    drawIntoLayer([&](QPainter &painter) {
        // The eraser clears layer pixels along the segment.
        if (shape.drawMode() == KoPenModel::kEraserMode)
            painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.setPen(stroked.pen(shape.rgb_color()));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(segment);
    });
}

void KQBlankCommentView::sendShapeData()
{
    if (!m_shapeM)
        return;
    // The stroke is no longer under way, whatever happens next.
    m_strokeUnderWay.reset();
    if (!m_bbStatus) {
        // The board went away during the stroke: nothing to send it for.
        m_shapeM.reset();
        m_pointsStr.clear();
        return;
    }
    m_shapeM->setPoints(QString::fromLatin1(m_pointsStr));
    const QString json = shapeJasonString();
    m_pointsStr.clear();
    m_shapeM.reset();
    // The delegate is optional; with none, the JSON is built and dropped.
    if (KQBlankCommentViewDelegate *delegate = m_delegate.get())
        delegate->drawShapeJson(this, json);
}

QString KQBlankCommentView::shapeJasonString() const
{
    QJsonObject param = m_shapeM->liveShapeInfo(scale());
    const QString courseId = m_bbStatus->coursewareUuid();
    const bool courseware = m_bbStatus->coursewareInfo() != nullptr;
    param.insert(QLatin1String("boardWidth"), m_bbStatus->boardWidth());
    param.insert(QLatin1String("boardHeight"), m_bbStatus->boardHeight());
    // A plain board reports courseId "whiteboard" and page 0.
    param.insert(QLatin1String("courseId"), courseware ? courseId : QStringLiteral("whiteboard"));
    param.insert(QLatin1String("page"), courseware ? m_bbStatus->selectedPageNum() : 0);
    param.insert(QLatin1String("yMin"), 0);
    param.insert(QLatin1String("yMax"), 0);
    param.insert(QLatin1String("time"), m_clock());
    QJsonObject envelope;
    envelope.insert(QLatin1String("methodtype"), QStringLiteral("01"));
    envelope.insert(QLatin1String("scaling"), QString());
    envelope.insert(QLatin1String("methodparam"), JsonValue::stringify(param));
    return JsonValue::stringify(envelope);
}

void KQBlankCommentView::singleTouch()
{
    // A single touch abandons the shape without sending it; a freehand path already added stays
    // among the shapes.
    m_shapeM.reset();
    m_strokeUnderWay.reset();
    m_tracking = false;
    m_previewing = false;
    update();
}

// ---- Notes

void KQBlankCommentView::addNoteTextViewAtPoint(const QPointF &p)
{
    const KoPenModel &pen = KoPenModel::sharePen();
    const QFont font = pen.font().value_or(KoPenModel::noteFont(KoPenModel::kNoteFontPixelSize));
    // The note uses the pen's font or the default note font, and its pixel size or, failing that,
    // its point size truncated.
    const int pixelSize = font.pixelSize() > 0 ? font.pixelSize() : int(font.pointSizeF());
    auto *note = new KoNoteTextView(this);
    note->setFont(font);
    note->document()->setDefaultFont(font);
    note->setTextColor(pen.color());
    QPalette colors = note->palette();
    colors.setColor(QPalette::Text, pen.color());
    note->setPalette(colors);
    // The editor starts at the point, one line high and at its minimum width.
    note->setGeometry(QRectF(p, QSizeF(KoNoteTextView::kMinimumWidth, pixelSize)).toRect());
    connect(note, &QTextEdit::textChanged, this, &KQBlankCommentView::noteTextDidChange);
    note->show();
    note->setFocus();
    m_noteTextView = note;

    auto words = KQBaseShape::selfDrawShape<KQCommentWords>();
    words->setDrawMode(pen.drawMode());
    words->setColor(pen.colorString());
    words->setLineWidth(pen.lineWidth());
    words->setSize(pixelSize);
    words->setFont(font);
    m_noteShape = words;
    // The note's first point, kept apart from the points of strokes drawn
    // while it is open.
    m_pointsStr.clear();
    appendPoint(p);
    // The note's point text is set aside, and m_pointsStr is left empty for strokes.
    m_notePointsStr = std::exchange(m_pointsStr, {});
}

void KQBlankCommentView::noteTextDidChange()
{
    if (!m_noteTextView)
        return;
    const double width = m_noteTextView->currentContentSize().width();
    // The editor grows to its text's width but is never resized below its minimum width.
    if (width >= KoNoteTextView::kMinimumWidth)
        m_noteTextView->resize(int(std::ceil(width)), m_noteTextView->height());
}

void KQBlankCommentView::saveNoteTextViewInfo()
{
    // A note is saved only while the pen is in text mode; otherwise it stays open.
    if (!m_noteTextView || KoPenModel::sharePen().drawMode() != KoPenModel::kTextMode)
        return;
    const QString text = m_noteTextView->toPlainText();
    const std::shared_ptr<KQCommentWords> words = std::exchange(m_noteShape, nullptr);
    if (!text.isEmpty() && words) {
        // The shape keeps the editor's text, with the font and colour it was
        // made with, as plain data (the editor's document is the main
        // thread's; the layer's worker draws the note too), in the box the
        // text takes, which starts after the editor's padding.
        const QRectF box = m_noteTextView->textBoundary();
        words->setScaleRect(box);
        words->setText(text);
        m_shapeModels.append(words);
        drawOwnShape(words);
        m_pointsStr = m_notePointsStr;
        // The second point is the bottom right of the text box, divided by the scale in
        // appendPoint.
        appendPoint(QPointF(box.x() + box.width(), box.y() + box.height()));
        m_shapeM = words;
        // sendShapeData sends the note and clears m_shapeM and m_pointsStr.
        sendShapeData();
    }
    m_notePointsStr.clear();
    // The editor goes away even when its text was empty.
    removeNote();
    update();
}

void KQBlankCommentView::removeNote()
{
    KoNoteTextView *note = m_noteTextView;
    m_noteTextView = nullptr;
    note->hide();
    // Deletion is deferred to the event loop.
    note->deleteLater();
}
