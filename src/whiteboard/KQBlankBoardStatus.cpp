/*
 * Holds one whiteboard's sizes, its courseware and its shapes, and writes them out as JSON
 * messages. The white-board size starts as the primary screen's rectangle, or an injected
 * provider's, minus fixed margins. The board size follows it unless a courseware's first page or a
 * setter changes it. Shapes live on the selected courseware page when there is one, and on the
 * board otherwise. Two detail builders gather sizes, page data and the student's stored shapes,
 * and the public JSON methods wrap them in an envelope with a method type.
 */
#include "whiteboard/KQBlankBoardStatus.h"

#include "courses/KoUserAgroaInfo.h"
#include "foundation/JsonValue.h"
#include "whiteboard/KoPenModel.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The screen's edges the whiteboard leaves to the video column and the bars.
constexpr double kScreenWidthAside = 380;
constexpr double kScreenHeightAside = 60;
// The getters return these in place of a zero or negative size, so callers never get 0.
constexpr double kLeastBoardWidth = 0.1;
constexpr double kLeastBoardHeight = 0.0001;

// blankBoardDetailInfo picks one of these by isCoursewareBoard.
const QString kCoursewareBoardId = QStringLiteral("board0");
const QString kPlainBoardId = QStringLiteral("board1");

std::optional<QRectF> primaryScreenGeometry()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen there is no rectangle, and the constructor then starts from 0.
    if (!screen)
        return std::nullopt;
    return QRectF(screen->geometry());
}

KQBlankBoardStatus::ScreenGeometry &screenGeometry()
{
    // The function-local static holds the default until setScreenGeometryProvider replaces it for
    // every later board.
    static KQBlankBoardStatus::ScreenGeometry provider = primaryScreenGeometry;
    return provider;
}

// A size as a whole number, as printf's "%.f" writes it.
QString wholeNumberText(double value)
{
    // "%.f" of the largest double is 309 digits plus a sign, which fits in 320 bytes. The clamp
    // covers a negative error return and truncation.
    char buffer[320];
    const int length = std::snprintf(buffer, sizeof buffer, "%.f", value);
    return QString::fromLatin1(buffer, std::clamp(length, 0, int(sizeof buffer) - 1));
}

QString envelope(const QString &methodType, const QString &parameters)
{
    // "scaling" is always sent as an empty text.
    return JsonValue::stringify(QJsonObject{
        {"methodtype", methodType},
        {"scaling", QString()},
        {"methodparam", parameters},
    });
}

} // namespace

KQBlankBoardStatus::KQBlankBoardStatus()
{
    // With no provider or no rectangle, both sizes start at 0 minus the margins, so -380 and -60
    // as raw values, and the getters then report the least sizes.
    const std::optional<QRectF> screen = screenGeometry() ? screenGeometry()() : std::nullopt;
    // A 1920x1080 screen gives a 1540x1020 white board. These values do not pass through
    // boundedSize.
    m_whiteBoardWidth = (screen ? screen->width() : 0) - kScreenWidthAside;
    m_whiteBoardHeight = (screen ? screen->height() : 0) - kScreenHeightAside;
    m_boardWidth = m_whiteBoardWidth;
    m_boardHeight = m_whiteBoardHeight;
}

void KQBlankBoardStatus::setScreenGeometryProvider(ScreenGeometry provider)
{
    // An empty provider restores the primary-screen default.
    screenGeometry() = provider ? std::move(provider) : ScreenGeometry(primaryScreenGeometry);
}

std::shared_ptr<KQBlankBoardStatus> KQBlankBoardStatus::blankBoardWithCoursewareInfo(KoCoursewareInfoPtr info)
{
    auto board = std::make_shared<KQBlankBoardStatus>();
    board->m_coursewareInfo = std::move(info);
    // Without info, pages or a first page, the board keeps the size taken from the screen.
    if (!board->m_coursewareInfo || board->m_coursewareInfo->coursewarePages.isEmpty())
        return board;
    const KoCoursewarePageInfoPtr first = board->m_coursewareInfo->coursewarePages.first();
    if (!first)
        return board;
    const double whiteWidth = board->m_whiteBoardWidth;
    // A page no wider than the white board keeps its own size; a wider one is scaled to the white
    // board's width with its aspect kept, so a 2000x1500 page on a 1540 board becomes 1540x1155. A
    // non-finite result becomes 0 in boundedSize.
    if (whiteWidth >= first->width) {
        board->setBoardWidth(first->width);
        board->setBoardHeight(first->height);
    } else {
        board->setBoardWidth(whiteWidth);
        board->setBoardHeight(first->height * whiteWidth / first->width);
    }
    return board;
}

std::shared_ptr<KQBlankBoardStatus> KQBlankBoardStatus::audinceblankBoard()
{
    auto board = std::make_shared<KQBlankBoardStatus>();
    // The white-board setters also zero the board size, so every getter here reports the least
    // sizes.
    board->setWhiteBoardWidth(0);
    board->setWhiteBoardHeight(0);
    return board;
}

void KQBlankBoardStatus::clearBoardSzie()
{
    // Only the board size is cleared; the white-board size stays.
    m_boardWidth = 0;
    m_boardHeight = 0;
}

double KQBlankBoardStatus::boundedSize(double size)
{
    if (!std::isfinite(size))
        return 0;
    // NaN and infinities become 0, negatives become 0, and anything above kLargestBoardSize
    // becomes that bound.
    return std::clamp(size, 0.0, kLargestBoardSize);
}

double KQBlankBoardStatus::boardWidth() const
{
    // A width that is unset or not positive reads as 0.1.
    return m_boardWidth > 0 ? m_boardWidth : kLeastBoardWidth;
}

double KQBlankBoardStatus::boardHeight() const
{
    return m_boardHeight > 0 ? m_boardHeight : kLeastBoardHeight;
}

void KQBlankBoardStatus::setBoardWidth(double width)
{
    m_boardWidth = boundedSize(width);
}

void KQBlankBoardStatus::setBoardHeight(double height)
{
    m_boardHeight = boundedSize(height);
}

void KQBlankBoardStatus::setWhiteBoardWidth(double width)
{
    m_whiteBoardWidth = boundedSize(width);
    // Setting the white board resets the board to the same size, so a different board size must be
    // set afterwards.
    m_boardWidth = m_whiteBoardWidth;
}

void KQBlankBoardStatus::setWhiteBoardHeight(double height)
{
    m_whiteBoardHeight = boundedSize(height);
    m_boardHeight = m_whiteBoardHeight;
}

QString KQBlankBoardStatus::boardWidthStr() const
{
    // These format the raw fields, not the getters, so an unset width gives "0" and not "0.1", and
    // a negative start gives "-380".
    return wholeNumberText(m_boardWidth);
}

QString KQBlankBoardStatus::boardHeightStr() const
{
    return wholeNumberText(m_boardHeight);
}

QString KQBlankBoardStatus::whiteBoardWidthStr() const
{
    return wholeNumberText(m_whiteBoardWidth);
}

QString KQBlankBoardStatus::whiteBoardHeightStr() const
{
    return wholeNumberText(m_whiteBoardHeight);
}

QString KQBlankBoardStatus::coursewareUuid() const
{
    return m_coursewareInfo ? m_coursewareInfo->coursewareUuid : QString();
}

KoCoursewarePageInfoPtr KQBlankBoardStatus::selectedPageInfo() const
{
    return m_coursewareInfo ? m_coursewareInfo->selectedPage() : nullptr;
}

qint64 KQBlankBoardStatus::selectedPageNum() const
{
    // With no courseware this is -1.
    return m_coursewareInfo ? m_coursewareInfo->selectedPageNum() : -1;
}

QList<KoCoursewarePageInfoPtr> KQBlankBoardStatus::coursewarePages() const
{
    return m_coursewareInfo ? m_coursewareInfo->coursewarePages : QList<KoCoursewarePageInfoPtr>();
}

KQBlankBoardStatus::ShapeList KQBlankBoardStatus::shapeModels() const
{
    // Reads and writes choose the same owner, so shapes set while a page is selected belong to
    // that page and are not seen after the selection changes.
    if (const KoCoursewarePageInfoPtr page = selectedPageInfo())
        return page->shapeModels;
    return m_shapeModels;
}

void KQBlankBoardStatus::setShapeModels(const ShapeList &shapes)
{
    if (const KoCoursewarePageInfoPtr page = selectedPageInfo())
        page->shapeModels = shapes;
    else
        m_shapeModels = shapes;
}

void KQBlankBoardStatus::setBlankBoardSnapshot(const QImage &image)
{
    // Without a selected page the snapshot is dropped.
    if (const KoCoursewarePageInfoPtr page = selectedPageInfo())
        page->setThumbnailImage(image);
}

QString KQBlankBoardStatus::shapeStrings() const
{
    const ShapeList shapes = shapeModels();
    // An empty list gives an empty text, while a list holding only received shapes gives "[]".
    if (shapes.isEmpty())
        return QString();
    QJsonArray stored;
    for (const auto &shape : shapes) {
        // Only the student's own shapes are stored, and building their stored form also empties
        // their points text.
        if (shape->isSelfDrawShape())
            stored.append(shape->roomShapeInfoJson());
    }
    return JsonValue::stringify(stored);
}

QString KQBlankBoardStatus::blankBoardDetailInfo() const
{
    const bool courseware = isCoursewareBoard();
    const KoCoursewarePageInfoPtr page = selectedPageInfo();
    QString imageWidth = whiteBoardWidthStr();
    QString imageHeight = whiteBoardHeightStr();
    // A courseware board reports its selected page's image size, or "0" when no page is selected;
    // any other board reports the white-board size.
    if (courseware) {
        imageWidth = wholeNumberText(page ? page->width : 0);
        imageHeight = wholeNumberText(page ? page->height : 0);
    }
    // A plain board sends the "board1" id, page 0, and an empty courseware id and image URL.
    const QJsonObject parameters{
        {"WhiteBoardWidth", whiteBoardWidthStr()},
        {"WhiteBoardHeight", whiteBoardHeightStr()},
        {"boardWidth", boardWidthStr()},
        {"boardHeight", boardHeightStr()},
        {"authDraw", KoPenModel::sharePen().authDraw()},
        {"openDocFlag", courseware},
        {"boardId", courseware ? kCoursewareBoardId : kPlainBoardId},
        {"coursewareId", courseware ? coursewareUuid() : QString()},
        {"pageNum", courseware ? selectedPageNum() : 0},
        {"imgWidth", imageWidth},
        {"imgHeight", imageHeight},
        {"imgUrl", courseware && page ? page->imageUrl : QString()},
        {"time", KoUserAgroaInfo::shareRole().timeStampNUM()},
        {"drawData", shapeStrings()},
    };
    // The parameters go in as one JSON text inside the envelope's "methodparam".
    return JsonValue::stringify(parameters);
}

QString KQBlankBoardStatus::pageDetailInfoJson() const
{
    // The board id is always empty here, and the courseware fields are filled whenever courseware
    // is set.
    const QJsonObject parameters{
        {"boardWidth", boardWidthStr()},
        {"boardHeight", boardHeightStr()},
        {"boardId", QString()},
        {"coursewareId", coursewareUuid()},
        {"pageNum", selectedPageNum()},
        {"drawData", shapeStrings()},
        {"time", KoUserAgroaInfo::shareRole().timeStampNUM()},
    };
    return JsonValue::stringify(parameters);
}

QString KQBlankBoardStatus::currentBlankBoardInfoJson() const
{
    // The full board state is sent under method type "14".
    return envelope(QStringLiteral("14"), blankBoardDetailInfo());
}

QString KQBlankBoardStatus::flipCoursePageInfoJson() const
{
    // A plain board gives an empty text and no envelope at all.
    if (!isCoursewareBoard())
        return QString();
    return envelope(QStringLiteral("10"), pageDetailInfoJson());
}
