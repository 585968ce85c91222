#pragma once

#include "ui/KoDelegatePointer.h"
#include "ui/KoFlippedView.h"
#include "whiteboard/KQBaseShape.h"
#include "whiteboard/KQBlankCommentViewDelegate.h"
#include "whiteboard/KoNoteTextView.h"
#include "whiteboard/LineControl.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointer>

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
// repaint only copies pixels: the layer is redrawn whole only on a clear or a
// size change; new shapes and every step of a stroke are drawn into it. An
// eraser clears pixels of the layer alone, never of the page beneath. A large
// canvas keeps a layer over the visible part only, redrawn after a scroll.
//
// Main thread only.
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

    // Appends the shapes and draws them. A stroke under way stays on top.
    void drawShapes(const ShapeList &shapes);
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

    // Shapes already drawn, in order, into a transparent picture over the
    // rectangle (on a worker): taken as the layer when the canvas holds no
    // shapes and its layer still covers that rectangle, else drawn as by
    // drawShapes.
    void drawRenderedShapes(const ShapeList &shapes, const QImage &rendered, const QRect &rect);

    // The cached layer and the canvas rectangle it covers.
    const QImage &layer() const { return m_layer; }
    QRect layerRect() const { return m_layerRect; }
    // The rectangle the layer covers once sized to the canvas.
    QRect preparedLayerRect();
    // Redraws the layer whole from the shapes, over the visible part of a
    // large canvas.
    void redrawLayer();
    // The shapes drawn into a new transparent image over the rectangle of the
    // canvas; on any thread for shapes that no other thread touches. A text
    // note's laid-out text is then moved to the main thread.
    static QImage renderShapes(const QRect &rect, qreal devicePixelRatio, const ShapeList &shapes);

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
    void strokeSegment(const QPainterPath &segment);
    QRectF previewBounds() const;

    ShapeList m_shapeModels;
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
};
