#pragma once

#include "foundation/Threads.h"
#include "ui/KoDelegatePointer.h"
#include "ui/KoFlippedView.h"
#include "whiteboard/DrawingBudget.h"
#include "whiteboard/KQBaseShape.h"
#include "whiteboard/KQBlankCommentViewDelegate.h"
#include "whiteboard/KoNoteTextView.h"
#include "whiteboard/LineControl.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>

class KQBlankBoardStatus;
class KQCommentPath;
class KQCommentWords;


// The transparent canvas over a board's page: it draws the board's shapes,
// received and own, and turns the student's mouse strokes into shapes, each
// sent whole to the delegate as a shape command.
//
// Committed shapes live in a cached layer (a transparent image) so that a
// repaint only copies pixels. An eraser clears pixels of the layer alone,
// never of the page beneath. A large canvas keeps a layer over the visible
// part only, rebuilt on the worker after a scroll.
//
// Shapes handed over (received ones, a board's stored ones) are drawn into a
// copy of the layer on a worker of the canvas's own, one batch after the
// other in the order they came, and the finished pixels replace the layer; a
// size change rebuilds the layer there too, the old one shown scaled
// meanwhile. A clear or a size change cancels the work under way at once.
// The student's own strokes are drawn on the main thread as they happen and
// stay on top of what arrives meanwhile.
//
// Main thread only, but for the worker's drawing, which touches only the
// shapes it was given; the main thread leaves those alone until it is done.
class KQBlankCommentView : public KoFlippedView
{
    Q_OBJECT

public:
    using ShapeList = QList<std::shared_ptr<KQBaseShape>>;
    using Clock = std::function<qint64()>;

    // A layer covers the whole canvas up to about four full-HD screens.
    static constexpr qint64 kMaxLayerPixels = 4LL * 1920 * 1080;

    explicit KQBlankCommentView(QWidget *parent = nullptr);
    ~KQBlankCommentView() override;

    const ShapeList &shapeModels() const { return m_shapeModels; }

    // Off: clicks pass through to what lies beneath and no stroke starts.
    bool userInteractionEnabled() const { return m_userInteractionEnabled; }
    void setUserInteractionEnabled(bool enabled);

    // The board changed since it was shown.
    bool isContentUpdate() const { return m_isContentUpdate; }
    void setIsContentUpdate(bool changed) { m_isContentUpdate = changed; }

    std::shared_ptr<KQBlankBoardStatus> bbStatus() const { return m_bbStatus; }
    void setBbStatus(std::shared_ptr<KQBlankBoardStatus> status) { m_bbStatus = std::move(status); }

    KQBlankCommentViewDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(KQBlankCommentViewDelegate *delegate) { m_delegate.set(delegate); }

    // The lesson clock that points and commands carry (the room state's by
    // default).
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // Appends the shapes and draws them into the layer on the worker, after
    // what was handed over before. A stroke under way stays on top.
    //
    // The board holds no more received drawing than one command may cause
    // (DrawingBudget), so that redrawing it whole (after a size change or a
    // scroll past the layer) is bounded like one command and a shape that
    // arrives afterwards soon shows. Beyond that the oldest received shapes
    // are let go; the student's own stay. What was let go stays in the layer
    // until it is next redrawn, so letting go costs no drawing.
    void drawShapes(const ShapeList &shapes);
    // Shapes handed over, or a rebuild, not yet in the layer.
    bool hasLayerWork() const { return m_layerJob != 0 || !m_unrendered.isEmpty() || m_rebuildWanted; }
    // Nothing calls it: one shape through drawShapes.
    void drawShape(const std::shared_ptr<KQBaseShape> &shape);
    // Removes every shape (but the student's stroke under way).
    void clearBlankBoard();

    // Commits the open note (its text becomes a shape and is sent) or drops
    // it when empty; nothing while the pen is no longer in text mode.
    void saveNoteTextViewInfo();
    bool isEditingText() const { return m_noteTextView != nullptr; }
    KoNoteTextView *noteTextView() const { return m_noteTextView; }
    // Nothing calls it: forgets the shape being made.
    void singleTouch();

    // The cached layer and the canvas rectangle it covers.
    const QImage &layer() const { return m_layer; }
    QRect layerRect() const { return m_layerRect; }
    // Redraws the layer whole from the shapes now, on this thread, over the
    // visible part of a large canvas; the worker's work is stopped first.
    void redrawLayer();
    // The shapes drawn into a new transparent image over the rectangle of the
    // canvas; on any thread for shapes that no other thread touches. Drawing
    // stops early once the flag is set; up to the given number of threads
    // share it (0: one per core but one).
    static QImage renderShapes(const QRect &rect, qreal devicePixelRatio, const ShapeList &shapes,
                               const std::atomic_bool *cancelled = nullptr, int threads = 0);

    // For tests: called on the worker as each job starts, so that a test
    // can hold a job at a known point.
    void setLayerJobGateForTests(std::function<void()> gate) { m_layerJobGate = std::move(gate); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    double scale() const;
    bool canStartStroke() const;
    void appendPoint(const QPointF &p);
    void moveToPoint(const QPointF &p, bool isMouseUp);
    void drawfreeLineWithPoint(const QPointF &p, bool isMouseUp);
    void finishPreviewedShape(const QPointF &p);
    void sendShapeData();
    QString shapeJasonString() const;
    void addNoteTextViewAtPoint(const QPointF &p);
    void noteTextDidChange();
    void removeNote();

    // The layer over the visible part, or the whole canvas when small enough.
    QRect wantedLayerRect() const;
    void drawIntoLayer(const std::function<void(QPainter &)> &draw);
    // One of the student's shapes, drawn into the layer now and again on top
    // of what the worker hands back meanwhile.
    void drawOwnShape(const std::shared_ptr<KQBaseShape> &shape);
    void letGoOfOldestReceivedShapes();
    bool isLayerStale() const;
    void scheduleLayerWork();
    void startLayerJob(bool whole);
    // A job's pixels back; last is the last shape it drew, none for a rebuild.
    void layerJobDone(quint64 job, const QImage &image, const QRect &rect, const QRectF &covered,
                      quint64 editsAtStart, const QSize &canvasSize, const std::shared_ptr<KQBaseShape> &last);
    void cancelLayerJob();
    // Drops the work under way and rebuilds the layer whole on the worker
    // (which also takes the shapes still waiting to be drawn).
    void rebuildLayerOnWorker();
    // Cancels the worker's work and waits until it has let go of the shapes.
    void stopLayerWork();
    void drawOwnShapesOnTop(const QRectF &clip, const std::shared_ptr<KQBaseShape> &last);
    void paintStaleLayer(QPainter &painter);
    void paintAwaitingLayer(QPainter &painter, const QRegion &area, bool withStaleLayer);
    void strokeSegment(const QPainterPath &segment);
    QRectF previewBounds() const;

    ShapeList m_shapeModels;
    // The drawing work of the received shapes in m_shapeModels.
    DrawingBudget::Work m_receivedWork;
    bool m_userInteractionEnabled = true;
    bool m_isContentUpdate = false;
    std::shared_ptr<KQBlankBoardStatus> m_bbStatus;
    KoDelegatePointer<KQBlankCommentViewDelegate> m_delegate;
    Clock m_clock;

    // The shape being made, its points text in board units and the last three
    // view points of a stroke.
    std::shared_ptr<KQBaseShape> m_shapeM;
    std::shared_ptr<KQCommentPath> m_strokeUnderWay; // pen or eraser stroke in the list
    QByteArray m_pointsStr;
    QList<QPointF> m_points;
    QPointF m_startPoint;
    bool m_tracking = false;
    // A line, rectangle or ellipse while dragged, painted over the layer.
    LineControl::StrokedPath m_currentPath;
    bool m_previewing = false;
    QColor m_previewColor;
    // The open note, its shape and its first point.
    QPointer<KoNoteTextView> m_noteTextView;
    std::shared_ptr<KQCommentWords> m_noteShape;
    QByteArray m_notePointsStr;

    QImage m_layer;
    QRect m_layerRect;
    QSize m_layerCanvasSize;
    // Drawing done on the main thread into the layer, counted.
    quint64 m_layerEdits = 0;
    // The worker's job under way (0 for none), the flag that cancels it, the
    // shapes handed over and not yet drawn, whether the layer is to be
    // rebuilt whole, and the student's shapes whose pixels the work under way
    // lacks (drawn while it was pending, and the stroke under way when it
    // began): they are drawn again on top of what it hands back.
    quint64 m_layerJob = 0;
    quint64 m_lastLayerJob = 0;
    // The canvas size and the rectangle a whole rebuild under way is for.
    QSize m_rebuildSize;
    QRect m_rebuildRect;
    std::shared_ptr<std::atomic_bool> m_layerCancel;
    ShapeList m_unrendered;
    bool m_rebuildWanted = false;
    ShapeList m_drawnDuringJob;
    std::function<void()> m_layerJobGate;
    SerialQueue m_layerQueue;
};
