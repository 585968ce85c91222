/*
 * Hosts a board's page picture and annotation canvas in a scrolling document sized from the board
 * and the available width, and runs received board commands in arrival order. Commands wait in
 * m_pendingCommands. Long parameter texts and a command's drawData are parsed on a worker while
 * the queue is held by m_waitingForParameters or m_waitingForShapes, and the main-thread
 * continuation resumes the queue. A board generation counter drops parsed shapes that a clear or
 * board change has overtaken, and tickets drop stale page-list and image answers. Weak copies of
 * m_life stop worker callbacks once the area is destroyed.
 */
#include "whiteboard/KoCoursewareScrollView.h"

#include "foundation/JsonValue.h"
#include "foundation/Threads.h"
#include "ui/BackgroundColor.h"
#include "ui/BundleImage.h"
#include "ui/Image.h"
#include "whiteboard/CoursewarePageImageView.h"
#include "whiteboard/DrawingBudget.h"
#include "whiteboard/KQBlankBoardStatus.h"
#include "whiteboard/KQBlankCommentView.h"
#include "whiteboard/KQCommentModelFilter.h"
#include "whiteboard/KoScrollDocumentView.h"
#include "whiteboard/LoadingSpinner.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>
#include <limits>

namespace {

// The envelope's keys for the command code and for its parameter text.
const QString kMethodType = QStringLiteral("methodtype");
const QString kMethodParam = QStringLiteral("methodparam");

qint64 intValue(const QJsonObject &object, const char *key)
{
    return JsonValue::toInt(object.value(QLatin1String(key)));
}

QString textValue(const QJsonObject &object, const char *key)
{
    return JsonValue::toText(object.value(QLatin1String(key)));
}

// Commands after which no shape drawn before them is shown: a clear, a page
// flip, a courseware closed, a room state.
bool replacesBoardShapes(const QString &code)
{
    return code == QLatin1String("08") || code == QLatin1String("10") || code == QLatin1String("11") ||
           code == QLatin1String("14");
}

// Commands that read their parameters: without them they would act on
// values of nothing (a board of no size, a page 0).
bool readsParameters(const QString &code)
{
    return KQCommentModelFilter::isDrawShapeActionWithMethodType(code) || code == QLatin1String("10") ||
           code == QLatin1String("11") || code == QLatin1String("12") || code == QLatin1String("35");
}

// A board size a command carries (a number, or a text read as one), as a
// whole number of board units; none when it is missing, not a number, not
// finite, or not at least one unit: such a size would collapse the board to
// nothing.
std::optional<double> receivedSize(const QJsonObject &param, const char *key)
{
    const QJsonValue value = param.value(QLatin1String(key));
    const double size = JsonValue::toDouble(value);
    // For example, 1280.9 becomes 1280; 0.5, a bool or an object is refused and the board keeps
    // its size.
    if ((value.isDouble() || value.isString()) && std::isfinite(size) && size >= 1)
        return std::trunc(size);
    qWarning("board: a received \"%s\" of %s is not a board size; the board keeps its own", key,
             value.isUndefined() ? "nothing" : qPrintable(JsonValue::toText(value).left(40)));
    return std::nullopt;
}

// A value read as a single-precision real; beyond that range it is infinite
// (converting it as it is would be undefined).
float singlePrecision(const QJsonValue &value)
{
    const double number = JsonValue::toDouble(value);
    constexpr float infinity = std::numeric_limits<float>::infinity();
    // NaN fails this comparison and passes through as NaN; scrollToPosition then rejects it as
    // max, or finds y not finite.
    if (std::abs(number) > double(std::numeric_limits<float>::max()))
        return number > 0 ? infinity : -infinity;
    return float(number);
}

} // namespace

KoCoursewareScrollView::DocumentSizing KoCoursewareScrollView::documentSizing(double availableWidth,
                                                                              double boardWidth, double boardHeight)
{
    // These floors keep the division and the size positive: a board width of zero is treated as
    // 0.1.
    const double b = std::max(boardWidth, 0.1);
    const double h = std::max(boardHeight, 0.0001);
    // Example: available 1000 and board 800 x 600 give 800 x 600 at scale 1; available 400 and the
    // same board give 400 x 300 at scale 0.5.
    if (availableWidth >= b)
        return {QSizeF(b, h), 1};
    const double scale = availableWidth / b;
    return {QSizeF(availableWidth, h * scale), scale};
}

double KoCoursewareScrollView::screenAvailableWidth()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return (screen ? screen->geometry().width() : 0) - kReservedWidth;
}

KoCoursewareScrollView::KoCoursewareScrollView(QWidget *parent)
    : FlippedScrollView(parent)
    , m_documentView(::create<KoScrollDocumentView>())
    , m_imageView(new CoursewarePageImageView(m_documentView))
    , m_canvas(::create<KQBlankCommentView>(m_documentView))
    , m_loadingV(new LoadingSpinner(this))
    , m_pageList(CoursewarePageListSource::service())
    , m_images(PageImageSource::imageLoader())
{
    BackgroundColor::setBackgroundColor(viewport(), Qt::white);
    setAlignment(Qt::AlignCenter);
    setWidgetResizable(false);
    setWidget(m_documentView);
    // Stays empty until a board gives it a size in setUpDocument.
    m_documentView->resize(0, 0);
    // Stacks the canvas above the page picture in the same document, so annotations draw over the
    // page.
    m_canvas->raise();

    // A single-shot debounce: the scroll end fires once, a short while after the last step.
    m_scrollEndTimer.setSingleShot(true);
    m_scrollEndTimer.setInterval(kScrollEndDelayMs);
    connect(&m_scrollEndTimer, &QTimer::timeout, this, &KoCoursewareScrollView::emitScrollEnded);
    // Only the student's own scrolling triggers slider actions; values set by
    // the program do not.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &KoCoursewareScrollView::userScrollStep);
    // A drag ends at the release, at once; the pending timer is stopped so the end is emitted only
    // once.
    connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, [this] {
        m_scrollEndTimer.stop();
        emitScrollEnded();
    });
}

KoCoursewareScrollView::~KoCoursewareScrollView() = default;

void KoCoursewareScrollView::setPageSources(std::shared_ptr<CoursewarePageListSource> pages,
                                            std::shared_ptr<PageImageSource> images)
{
    m_pageList = std::move(pages);
    m_images = std::move(images);
}

// ---- Boards

void KoCoursewareScrollView::setBbStatus(std::shared_ptr<KQBlankBoardStatus> status)
{
    m_bbStatus = std::move(status);
    m_canvas->setBbStatus(m_bbStatus);
    // Answers for the board shown before no longer apply.
    ++m_listTicket;
    ++m_imageTicket;
    // isFlipPage is false, so the document is resized to the new board.
    updateBlankBoardContent(m_bbStatus, false);
}

void KoCoursewareScrollView::saveCurrentBlanBoardStatus()
{
    // Nothing has changed since the board was shown, or there is no board: the stored shapes stay
    // as they are.
    if (!m_canvas->isContentUpdate() || !m_bbStatus)
        return;
    m_bbStatus->setShapeModels(m_canvas->shapeModels());
    // Only a courseware board keeps a snapshot.
    if (m_bbStatus->coursewareInfo())
        m_bbStatus->setBlankBoardSnapshot(Image::viewSnapshot(m_documentView));
}

void KoCoursewareScrollView::updateBlankBoardContent(const std::shared_ptr<KQBlankBoardStatus> &status,
                                                     bool isFlipPage)
{
    // Reset first, so the board starts as unchanged when it is shown.
    m_canvas->setIsContentUpdate(false);
    m_imageView->setImage(QImage());
    // This also bumps the generation, which drops shapes still being parsed for the previous
    // board.
    removeCanvasShapes();
    // A page flip keeps the document's size.
    if (!isFlipPage)
        setUpDocument();
    if (!status)
        return;
    if (const KoCoursewarePageInfoPtr page = status->selectedPageInfo())
        setImageWithUrl(page->imageUrl);
    m_canvas->drawShapes(status->shapeModels());
}

void KoCoursewareScrollView::clearBlankBoardShapes()
{
    removeCanvasShapes();
    // A clear counts as a change, so the emptied canvas is what saveCurrentBlanBoardStatus stores.
    m_canvas->setIsContentUpdate(true);
}

void KoCoursewareScrollView::removeCanvasShapes()
{
    m_canvas->clearBlankBoard();
    bumpBoardGeneration();
}

void KoCoursewareScrollView::bumpBoardGeneration()
{
    ++m_boardGeneration;
    if (m_waitingForShapes) {
        // The shapes under way are dropped: the commands behind them go on.
        m_waitingForShapes = false;
        // Queued so that the queue resumes after the current command finishes, not from inside it
        // while commands are still running.
        QMetaObject::invokeMethod(this, &KoCoursewareScrollView::runPendingCommands, Qt::QueuedConnection);
    }
}

bool KoCoursewareScrollView::currentBBIsCourseware() const
{
    return !currentBBCoursewareUuid().isEmpty();
}

QString KoCoursewareScrollView::currentBBCoursewareUuid() const
{
    return m_bbStatus ? m_bbStatus->coursewareUuid() : QString();
}

bool KoCoursewareScrollView::isContentUpdate() const
{
    return m_canvas->isContentUpdate();
}

QImage KoCoursewareScrollView::currentBBSnapshot() const
{
    return Image::viewSnapshot(m_documentView);
}

void KoCoursewareScrollView::setCommentDelegate(KoCoursewareScrollViewDelegate *delegate)
{
    m_commentDelegate.set(delegate);
    m_canvas->setDelegate(delegate);
}

void KoCoursewareScrollView::updateCursorImage()
{
    m_documentView->updateCursorImage();
}

KoCoursewareScrollView::ShapeList KoCoursewareScrollView::currentBBShapeModels() const
{
    return m_canvas->shapeModels();
}

void KoCoursewareScrollView::setupBrushState(bool state)
{
    // The delegate is held weakly and may have gone, in which case nothing is told.
    if (KoCoursewareScrollViewDelegate *delegate = m_commentDelegate.get())
        delegate->brushState(this, state);
}

void KoCoursewareScrollView::openDoc(qint64 number)
{
    removeCanvasShapes();
    const QIcon icon = BundleImage::imageNamed(QString::number(number));
    const QSize size = icon.availableSizes().value(0);
    // A null icon shows no picture.
    m_imageView->setImage(icon.isNull() ? QImage() : icon.pixmap(size).toImage());
    if (m_bbStatus) {
        m_bbStatus->setBoardWidth(size.width());
        m_bbStatus->setBoardHeight(size.height());
    }
    setUpDocument();
}

void KoCoursewareScrollView::updateShapeToVisableAreaWith(double minY, double maxY)
{
    const double top = verticalScrollBar()->value();
    const double height = viewport()->height();
    // The view scrolls only as far as needed: a span starting above the view goes to the top edge,
    // one ending below goes to the bottom edge. For example, top 100, height 500 and maxY 700
    // scroll to 200.
    if (minY < top)
        scrollDocumentToPoint(QPointF(0, minY));
    else if (maxY > top + height)
        scrollDocumentToPoint(QPointF(0, maxY - height));
}

// ---- Sizing

void KoCoursewareScrollView::setUpDocument()
{
    QSizeF size(0, 0);
    if (m_bbStatus) {
        const DocumentSizing sizing =
            documentSizing(m_availableWidth(), m_bbStatus->boardWidth(), m_bbStatus->boardHeight());
        // Setting the board's scale factor here means shapes parsed after this call use the new
        // scale.
        m_bbStatus->setBbScaleFactor(sizing.scale);
        size = sizing.size;
    }
    // The fractional size is rounded to whole pixels; for example, 400.5 x 300.4 becomes 401 x
    // 300.
    m_documentView->resize(int(std::lround(size.width())), int(std::lround(size.height())));
    scrollToTop();
}

void KoCoursewareScrollView::resizeEvent(QResizeEvent *event)
{
    FlippedScrollView::resizeEvent(event);
    setUpDocument();
    // Keeps the spinner centred in the area after each resize.
    m_loadingV->move(width() / 2 - LoadingSpinner::kSize / 2, height() / 2 - LoadingSpinner::kSize / 2);
}

void KoCoursewareScrollView::wheelEvent(QWheelEvent *event)
{
    // A board that fits does not move.
    if (height() >= m_canvas->height()) {
        event->accept();
        return;
    }
    FlippedScrollView::wheelEvent(event);
}

// ---- The student's scrolling

void KoCoursewareScrollView::userScrollStep(int action)
{
    if (action == QAbstractSlider::SliderNoAction)
        return;
    if (verticalScrollBar()->isSliderDown()) {
        m_scrollEndTimer.stop(); // the release ends it
        return;
    }
    // Each wheel or key step restarts the timer, so the end fires kScrollEndDelayMs after the last
    // step.
    m_scrollEndTimer.start();
}

void KoCoursewareScrollView::emitScrollEnded()
{
    // The document's y is negative when scrolled down, so its negation is the visible top.
    emit userScrollEnded(-m_documentView->y(), viewport()->height(), m_documentView->height());
}

// ---- Received commands

void KoCoursewareScrollView::handleCourseAreaRelatedMessage(const QJsonObject &envelope)
{
    // Always queued, also on the area's own thread, so that every command
    // runs in arrival order after those before it.
    QMetaObject::invokeMethod(this, [this, envelope] { enqueue(envelope); }, Qt::QueuedConnection);
}

void KoCoursewareScrollView::enqueue(const QJsonObject &envelope)
{
    // Appended before the check below, so the command keeps its place even when it drops shapes.
    m_pendingCommands.append(envelope);
    // A clear or another board replaces the shapes being parsed: they are
    // dropped now rather than waited for. One whose short parameters cannot
    // be read will be dropped and replaces nothing.
    const QString code = JsonValue::toText(envelope.value(kMethodType));
    // Only short parameters are checked here; a long one is parsed later, so it still drops shapes
    // even if it later proves unreadable.
    const auto unreadable = [&] {
        const QString param = JsonValue::toText(envelope.value(kMethodParam));
        return readsParameters(code) && param.size() <= kLargestParametersReadHere &&
               !KQCommentModelFilter::dictionaryWithJsonString(param);
    };
    // Only while shapes are awaited: otherwise nothing is in flight, and the command simply runs
    // in its turn.
    if (m_waitingForShapes && replacesBoardShapes(code) && !unreadable())
        bumpBoardGeneration();
    runPendingCommands();
}

void KoCoursewareScrollView::runPendingCommands()
{
    // Stops at the first command that starts parsing on a worker; that work's continuation calls
    // this again.
    while (!m_waitingForShapes && !m_waitingForParameters && !m_pendingCommands.isEmpty())
        executeCommand(m_pendingCommands.takeFirst());
}

void KoCoursewareScrollView::executeCommand(const QJsonObject &envelope)
{
    const QString code = JsonValue::toText(envelope.value(kMethodType));
    const QString param = JsonValue::toText(envelope.value(kMethodParam));
    // Short parameter texts are parsed right here; for example, 10 K characters are read here and
    // 40 K go to a worker.
    if (param.size() <= kLargestParametersReadHere) {
        executeParsedCommand(code, KQCommentModelFilter::dictionaryWithJsonString(param));
        return;
    }
    // A long parameter text (a room state or a stroke of many points) is read
    // on a worker; the commands behind wait for it.
    m_waitingForParameters = true;
    // The weak copy lets the main-thread callback find that the area is gone; this is captured raw
    // and used only after that check.
    std::weak_ptr<int> life = m_life;
    Threads::runGlobal([this, life, code, param] {
        std::optional<QJsonObject> parsed = KQCommentModelFilter::dictionaryWithJsonString(param);
        Threads::dispatchMainAsync([this, life, code, parsed = std::move(parsed)] {
            if (life.expired())
                return;
            // Cleared before the command runs, since the command may itself set m_waitingForShapes
            // and hold the queue again.
            m_waitingForParameters = false;
            executeParsedCommand(code, parsed);
            runPendingCommands();
        });
    });
}

void KoCoursewareScrollView::executeParsedCommand(const QString &code, const std::optional<QJsonObject> &param)
{
    // Commands that read no parameters still run, with an empty object.
    if (!param && readsParameters(code)) {
        qWarning("board: a \"%s\" command whose parameters are not a JSON object is dropped", qPrintable(code));
        return;
    }
    const QJsonObject fields = param.value_or(QJsonObject());
    if (KQCommentModelFilter::isDrawShapeActionWithMethodType(code)) {
        if (!m_bbStatus)
            return;
        const auto shape = KQCommentModelFilter::drawActionshapeInfoDic(param, m_bbStatus->bbScaleFactor());
        // A fresh budget for each command, so the limit applies to one shape command, not to all
        // of them together.
        if (shape && DrawingBudget().take(*shape))
            drawInMainThreadWithShapes({shape});
        else if (shape)
            qWarning("board: a received shape is more drawing than one command may cause; it is dropped");
    } else if (code == QLatin1String("08")) {
        clearBlankBoardShapes();
    } else if (code == QLatin1String("10")) {
        flipPage(fields);
    } else if (code == QLatin1String("11")) {
        closeCourseware(fields);
    } else if (code == QLatin1String("12")) {
        setUpBBSSizeWith(fields);
    } else if (code == QLatin1String("14")) {
        // A room state replaces the board: one that cannot be read leaves
        // it empty.
        removeCanvasShapes();
        if (param)
            applyRoomState(*param);
        else
            qWarning("board: a room state whose parameters are not a JSON object only clears the board");
    } else if (code == QLatin1String("35")) {
        scrollToPosition(fields);
    }
}

void KoCoursewareScrollView::setUpBBSSizeWith(const QJsonObject &param)
{
    if (!m_bbStatus)
        return;
    // Only the white-board pair; takeBoardSizes sets the other pair.
    takeWhiteBoardSizes(param, "boardWidth", "boardHeight");
    setUpDocument();
}

void KoCoursewareScrollView::takeWhiteBoardSizes(const QJsonObject &param, const char *widthKey, const char *heightKey)
{
    if (const std::optional<double> width = receivedSize(param, widthKey))
        m_bbStatus->setWhiteBoardWidth(*width);
    if (const std::optional<double> height = receivedSize(param, heightKey))
        m_bbStatus->setWhiteBoardHeight(*height);
}

void KoCoursewareScrollView::takeBoardSizes(const QJsonObject &param)
{
    if (const std::optional<double> width = receivedSize(param, "boardWidth"))
        m_bbStatus->setBoardWidth(*width);
    if (const std::optional<double> height = receivedSize(param, "boardHeight"))
        m_bbStatus->setBoardHeight(*height);
}

void KoCoursewareScrollView::flipPage(const QJsonObject &param)
{
    // The old page's shapes go first, whatever the command holds.
    removeCanvasShapes();
    if (!m_bbStatus)
        return;
    const qint64 pageNum = intValue(param, "pageNum");
    const QString id = textValue(param, "courseId");
    // Naming the courseware again lets its empty page list be fetched once more.
    if (id == m_emptyListCoursewareId)
        m_emptyListCoursewareId.clear();
    // An empty identifier names no courseware, even when none is open.
    if (!id.isEmpty() && id == m_bbStatus->currentDocID()) {
        setNewCoursewareImageWithPageNum(pageNum);
    } else {
        takeBoardSizes(param);
        setUpDocument();
        getCoursewareListWith(id, pageNum, true);
    }
    // The shapes are parsed after the document has been sized, so they use the current scale.
    blanKBoardDrawWithShapsJsonData(textValue(param, "drawData"));
}

void KoCoursewareScrollView::closeCourseware(const QJsonObject &param)
{
    // The closed courseware's page list and picture still under way no longer apply.
    ++m_listTicket;
    ++m_imageTicket;
    removeCanvasShapes();
    // The board takes any sizes the close carries and is resized to them.
    setUpBBSSizeWith(param);
    m_imageView->setImage(QImage());
    if (m_bbStatus) {
        m_bbStatus->setCurrentDocID(QString());
        m_bbStatus->setCoursewareList({});
    }
}

void KoCoursewareScrollView::applyRoomState(const QJsonObject &param)
{
    if (!m_bbStatus)
        return;
    m_bbStatus->setBoardId(textValue(param, "boardId"));
    const bool openDoc = JsonValue::toBool(param.value(QLatin1String("openDocFlag")));
    // board0 with a document open takes both pairs (WhiteBoardWidth/Height for the white board,
    // boardWidth/Height for the board). Any other board reads the white-board sizes from
    // boardWidth/Height and hides the picture.
    if (m_bbStatus->boardId() == QLatin1String("board0") && openDoc) {
        takeWhiteBoardSizes(param, "WhiteBoardWidth", "WhiteBoardHeight");
        takeBoardSizes(param);
        m_imageView->show();
    } else {
        takeWhiteBoardSizes(param, "boardWidth", "boardHeight");
        m_imageView->hide();
    }
    // Sized before the list request and the drawData parse, so both see the new scale factor.
    setUpDocument();
    if (openDoc)
        getCoursewareListWith(textValue(param, "coursewareId"), intValue(param, "pageNum"), true);
    blanKBoardDrawWithShapsJsonData(textValue(param, "drawData"));
}

void KoCoursewareScrollView::scrollToPosition(const QJsonObject &param)
{
    const float pos = singlePrecision(param.value(QLatin1String("pos")));
    const float max = singlePrecision(param.value(QLatin1String("max")));
    // No range to scale to: nothing to follow.
    if (!(max > 0))
        return;
    const double documentHeight = std::trunc(double(m_documentView->height()));
    const double visibleHeight = std::min<double>(viewport()->height(), m_documentView->height());
    // Example: document 2000, viewport 500, pos 30 and max 100 give y = 1500 * 0.3 = 450. Taking
    // the smaller of the two heights keeps the range from going negative.
    const double y = std::trunc(documentHeight - visibleHeight) * double(pos) / double(max);
    // An infinite pos makes y infinite; the scroll is skipped.
    if (!std::isfinite(y))
        return;
    scrollDocumentToPoint(QPointF(0, y));
}

void KoCoursewareScrollView::blanKBoardDrawWithShapsJsonData(const QString &drawData)
{
    if (drawData.isEmpty() || !m_bbStatus)
        return;
    // Parsed at the scale of now on a worker (longer than a frame for a full
    // board) and then drawn by the canvas on its own worker; the commands
    // behind wait for the parsing, so that shapes keep their order.
    const double scale = m_bbStatus->bbScaleFactor();
    // The generation at the time of the request; any clear or board switch in between makes the
    // parsed shapes stale.
    const quint64 generation = m_boardGeneration;
    m_waitingForShapes = true;
    std::weak_ptr<int> life = m_life;
    Threads::runGlobal([this, life, drawData, scale, generation] {
        std::optional<ShapeList> shapes = KQCommentModelFilter::blanKBoardWithShapsJsonData(drawData, scale);
        Threads::dispatchMainAsync([this, life, shapes = std::move(shapes), generation] {
            // A stale generation returns without touching the flags: bumpBoardGeneration has
            // already cleared m_waitingForShapes and resumed the queue.
            if (life.expired() || generation != m_boardGeneration)
                return;
            m_waitingForShapes = false;
            // Shapes that failed to parse leave the board as it is, but the queue still resumes.
            if (shapes)
                drawInMainThreadWithShapes(*shapes);
            runPendingCommands();
        });
    });
}

void KoCoursewareScrollView::drawInMainThreadWithShapes(const ShapeList &shapes)
{
    // Received shapes mark the board as changed, so they are saved.
    m_canvas->setIsContentUpdate(true);
    m_canvas->drawShapes(shapes);
}

// ---- Pages

void KoCoursewareScrollView::getCoursewareListWith(const QString &coursewareId, qint64 pageNum, bool namedByCommand)
{
    if (coursewareId.isEmpty() || !m_bbStatus)
        return;
    if (namedByCommand && coursewareId == m_emptyListCoursewareId)
        m_emptyListCoursewareId.clear();
    m_bbStatus->setCurrentDocID(coursewareId);
    const QList<KoCoursewarePageInfoPtr> list = m_bbStatus->coursewareList();
    // The stored list belongs to this courseware when its first page carries the same identifier;
    // then only the page changes.
    if (!list.isEmpty() && list.first() && list.first()->coursewareUuid == coursewareId) {
        setNewCoursewareImageWithPageNum(pageNum);
        return;
    }
    // Its list came back empty: asking again would only loop.
    if (coursewareId == m_emptyListCoursewareId)
        return;
    m_loadingV->startLoadAnimating();
    // Bumping the ticket makes any earlier request's answer stale.
    const quint64 ticket = ++m_listTicket;
    m_pageList->fetchPages(
        coursewareId, this,
        [this, ticket, coursewareId, pageNum](const QList<KoCoursewarePageInfoPtr> &pages) {
            // The spinner stops even for a stale answer, since the newer request started its own.
            m_loadingV->stopLoadAnimate();
            if (ticket != m_listTicket || !m_bbStatus)
                return;
            m_bbStatus->setCoursewareList(pages);
            if (pages.isEmpty()) {
                // Remembered as empty, so a later page change does not ask again in a loop.
                m_emptyListCoursewareId = coursewareId;
                m_imageView->setImage(QImage());
                return;
            }
            setNewCoursewareImageWithPageNum(pageNum);
        },
        [this] { m_loadingV->stopLoadAnimate(); });
}

void KoCoursewareScrollView::setNewCoursewareImageWithPageNum(qint64 pageNum)
{
    if (!m_bbStatus)
        return;
    const QList<KoCoursewarePageInfoPtr> list = m_bbStatus->coursewareList();
    if (list.isEmpty()) {
        // namedByCommand is false, so a courseware remembered as empty is not asked for again; a
        // non-empty answer comes back here with the list filled.
        getCoursewareListWith(m_bbStatus->currentDocID(), pageNum, false);
        return;
    }
    // A page number outside the list, or an empty entry, changes nothing.
    if (pageNum < 0 || pageNum >= list.size() || !list[pageNum])
        return;
    m_bbStatus->setCoursewarePageInfo(list[pageNum]);
    scrollToTop();
    m_imageView->show();
    setImageWithUrl(list[pageNum]->imageUrl);
}

void KoCoursewareScrollView::setImageWithUrl(const QString &url)
{
    m_loadingV->startLoadAnimating();
    const quint64 ticket = ++m_imageTicket;
    m_images->loadImage(QUrl(url), this, [this, ticket](const QImage &image, bool ok) {
        m_loadingV->stopLoadAnimate();
        // A failed or stale load keeps the picture already shown.
        if (ticket == m_imageTicket && ok)
            m_imageView->setImage(image);
    });
}
