#pragma once

#include "ui/KoDelegatePointer.h"
#include "whiteboard/CoursewarePageSources.h"
#include "whiteboard/FlippedScrollView.h"
#include "whiteboard/KQBaseShape.h"
#include "whiteboard/KoCoursewareScrollViewDelegate.h"

#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class CoursewarePageImageView;
class KQBlankBoardStatus;
class KQBlankCommentView;
class KoScrollDocumentView;
class LoadingSpinner;

// The courseware area: the board shown, as a scrolling document that holds
// the page picture and, over it, the annotation canvas. It sizes the document
// to the board and the screen (and so sets the board's scale factor), switches
// boards, and executes the board commands the classroom receives.
//
// Commands may be handed over on any thread; they run on the area's thread,
// one after the other in the order they arrived. The rest is main thread only.
class KoCoursewareScrollView : public FlippedScrollView
{
    Q_OBJECT

public:
    using ShapeList = QList<std::shared_ptr<KQBaseShape>>;
    // The width the board may take: the main screen's less the toolbar and the
    // video column.
    using AvailableWidth = std::function<double()>;

    static constexpr double kReservedWidth = 380;
    static constexpr int kScrollEndDelayMs = 200;

    struct DocumentSizing {
        QSizeF size;
        double scale = 1;
    };
    // A board wider than the available width is shown shrunk to it.
    static DocumentSizing documentSizing(double availableWidth, double boardWidth, double boardHeight);
    // The primary screen's width less the reserved width.
    static double screenAvailableWidth();

    explicit KoCoursewareScrollView(QWidget *parent = nullptr);
    ~KoCoursewareScrollView() override;

    // Seams for tests; set before the first board.
    void setAvailableWidthProvider(AvailableWidth provider) { m_availableWidth = std::move(provider); }
    void setPageSources(std::shared_ptr<CoursewarePageListSource> pages, std::shared_ptr<PageImageSource> images);
    void setScrollEndDelayMs(int ms) { m_scrollEndTimer.setInterval(ms); }

    // Shows the board; nothing empties the area (no picture, no shapes, a
    // document of 0 x 0).
    void setBbStatus(std::shared_ptr<KQBlankBoardStatus> status);
    std::shared_ptr<KQBlankBoardStatus> bbStatus() const { return m_bbStatus; }
    // Keeps the canvas's shapes (and a courseware page's thumbnail) in the
    // board shown, when it changed since it was shown.
    void saveCurrentBlanBoardStatus();
    void updateBlankBoardContent(const std::shared_ptr<KQBlankBoardStatus> &status, bool isFlipPage);
    // Empties the canvas (the student's own clear, or "08").
    void clearBlankBoardShapes();
    bool currentBBIsCourseware() const;
    QString currentBBCoursewareUuid() const;
    bool isContentUpdate() const;
    QImage currentBBSnapshot() const;

    KQBlankCommentView *blankBoardView() const { return m_canvas; }
    KoScrollDocumentView *documentView() const { return m_documentView; }
    CoursewarePageImageView *coursewareImageV() const { return m_imageView; }
    LoadingSpinner *loadingV() const { return m_loadingV; }

    // The delegate gets the canvas's shapes too. Held weakly.
    void setCommentDelegate(KoCoursewareScrollViewDelegate *delegate);
    KoCoursewareScrollViewDelegate *commentDelegate() const { return m_commentDelegate.get(); }

    // One received board command, its whole envelope; from any thread.
    void handleCourseAreaRelatedMessage(const QJsonObject &envelope);

    // Commands received and not yet run (some wait for parameters or shapes
    // read on a worker).
    bool hasCommandsWaiting() const
    {
        return m_waitingForShapes || m_waitingForParameters || !m_pendingCommands.isEmpty();
    }

    // Parameter texts up to this length are read on the area's thread; longer
    // ones on a worker.
    static constexpr qsizetype kLargestParametersReadHere = 32 * 1024;

    // The cursor of the pen state, shown over the document now.
    void updateCursorImage();

    // Called by nothing in the classroom.
    ShapeList currentBBShapeModels() const;
    QStringList currentBBShapeJsonStrings() const { return {}; }
    void updateCoursewareArea() {}
    void downLoadCourseWareFormIndex(qint64) {}
    void setupBrushState(bool state);
    // Shows the program's page picture named by the number ("1" is
    // ":/images/1.png") on a board of its size.
    void openDoc(qint64 number);
    void updateShapeToVisableAreaWith(double minY, double maxY);
    bool isFullScreen() const { return m_isFullScreen; }
    void setIsFullScreen(bool fullScreen) { m_isFullScreen = fullScreen; }

signals:
    // The student ended a scroll of their own (slider released, or a pause
    // after wheel or key steps): the document's visible top and height, and
    // its height. Received scroll positions, scrolling to the top and sizing
    // never emit it.
    void userScrollEnded(double visibleY, double visibleHeight, double documentHeight);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void setUpDocument();
    void enqueue(const QJsonObject &envelope);
    void runPendingCommands();
    void executeCommand(const QJsonObject &envelope);
    void executeParsedCommand(const QString &code, const std::optional<QJsonObject> &param);
    void removeCanvasShapes();
    void bumpBoardGeneration();
    void setUpBBSSizeWith(const QJsonObject &param);
    // The sizes a command carries; a size missing, not a number, not finite
    // or below one unit leaves the board's as it is.
    void takeWhiteBoardSizes(const QJsonObject &param, const char *widthKey, const char *heightKey);
    void takeBoardSizes(const QJsonObject &param);
    void flipPage(const QJsonObject &param);
    void closeCourseware(const QJsonObject &param);
    void applyRoomState(const QJsonObject &param);
    void scrollToPosition(const QJsonObject &param);
    void blanKBoardDrawWithShapsJsonData(const QString &drawData);
    void drawInMainThreadWithShapes(const ShapeList &shapes);
    void getCoursewareListWith(const QString &coursewareId, qint64 pageNum, bool namedByCommand);
    void setNewCoursewareImageWithPageNum(qint64 pageNum);
    void setImageWithUrl(const QString &url);
    void userScrollStep(int action);
    void emitScrollEnded();

    std::shared_ptr<KQBlankBoardStatus> m_bbStatus;
    KoScrollDocumentView *m_documentView;
    CoursewarePageImageView *m_imageView;
    KQBlankCommentView *m_canvas;
    LoadingSpinner *m_loadingV;
    KoDelegatePointer<KoCoursewareScrollViewDelegate> m_commentDelegate;
    AvailableWidth m_availableWidth = &KoCoursewareScrollView::screenAvailableWidth;
    std::shared_ptr<CoursewarePageListSource> m_pageList;
    std::shared_ptr<PageImageSource> m_images;
    bool m_isFullScreen = false;

    // Commands wait here while the shapes of a "drawData" are parsed on a
    // worker, so that shapes keep the order in which they arrived.
    QList<QJsonObject> m_pendingCommands;
    bool m_waitingForShapes = false;
    bool m_waitingForParameters = false;
    // Bumped by every clear and board switch: shapes parsed for an earlier
    // generation are dropped.
    quint64 m_boardGeneration = 0;
    // A ticket per page-list request and per page load: only the newest
    // answer counts.
    quint64 m_listTicket = 0;
    quint64 m_imageTicket = 0;
    // A courseware whose page list came back empty: not asked for again until
    // a command names it.
    QString m_emptyListCoursewareId;
    // Expires with the area, for results that come back from workers.
    std::shared_ptr<int> m_life = std::make_shared<int>(0);
    QTimer m_scrollEndTimer;
};
