/*
 * Drives the kit through one shared renderer. It loads the data file once, keeps items by integer
 * handle and draws the chosen items onto host frames. The items mutex guards the handle table and
 * data folder, and the render mutex guards setup, the face tracker and drawing. Items can
 * therefore be added or removed while a frame draws. A render snapshots its items under the items
 * lock. Then, under the render lock, it updates the tracker only when some item needs faces,
 * applies each beauty item and paints stickers last. Failures are recorded in m_error.
 */
#include "kits/faceeffects/FURenderer.h"

#include "kits/faceeffects/FUColorLookup.h"
#include "kits/faceeffects/FUItem.h"
#include "kits/faceeffects/FUPackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QMutexLocker>

#include <algorithm>
#include <limits>

namespace {

// A cascade file is far larger than a package; this bounds what set-up reads.
constexpr qint64 kMaxCascadeSize = 16 * 1024 * 1024;

// Each folder listed under "folders" is tried first, in order, then the data file's own folder.
// The first file that opens within the size bound is returned; an empty result means no cascade.
QByteArray readCascade(const QJsonObject &data, const QString &dataDir)
{
    const QString name = data.value(QLatin1String("cascade")).toString();
    if (name.isEmpty())
        return {};
    QStringList candidates;
    for (const QJsonValue &folder : data.value(QLatin1String("folders")).toArray())
        candidates << QDir(folder.toString()).filePath(name);
    candidates << FUPackage::resolve(name, dataDir);
    for (const QString &path : candidates) {
        QFile file(path);
        if (file.size() <= kMaxCascadeSize && file.open(QIODevice::ReadOnly))
            return file.readAll();
    }
    return {};
}

FUFaceTracker::Pace readPace(const QJsonObject &data)
{
    FUFaceTracker::Pace pace;
    // Missing values keep the Pace defaults, and every value is clamped. A data file cannot set an
    // interval below 1 or a scale factor below 1.01.
    pace.interval = std::clamp(data.value(QLatin1String("detectionInterval")).toInt(pace.interval), 1, 30);
    pace.keepFrames = std::clamp(data.value(QLatin1String("keepFrames")).toInt(pace.keepFrames), 0, 300);
    pace.scaleFactor = std::clamp(data.value(QLatin1String("scaleFactor")).toDouble(pace.scaleFactor), 1.01, 2.0);
    pace.minNeighbors = std::clamp(data.value(QLatin1String("minNeighbors")).toInt(pace.minNeighbors), 0, 20);
    const QJsonArray size = data.value(QLatin1String("detectionSize")).toArray();
    // detectionSize is used only when given as exactly two entries, and each entry is clamped on
    // its own.
    if (size.size() == 2) {
        pace.detectionSize = {std::clamp(size.at(0).toInt(160), 32, 1920),
                              std::clamp(size.at(1).toInt(120), 24, 1080)};
    }
    return pace;
}

} // namespace

FURenderer::FURenderer()
{
    // Frames are drawn on the capture thread alone: OpenCV's own worker pool
    // would compete with the video encoder for the cores and gains little on
    // frames this small.
    cv::setNumThreads(1);
}
FURenderer::~FURenderer() = default;

FURenderer &FURenderer::shareRenderer()
{
    // Constructed on the first call; the language makes that construction happen once, even across
    // threads.
    static FURenderer renderer;
    return renderer;
}

bool FURenderer::setup(const QString &dataPath)
{
    QMutexLocker lock(&m_renderMutex);
    // Later calls, even with another path, return the first call's result unchanged.
    if (m_setUp)
        return m_setupResult;
    m_setUp = true;

    const QString dataDir = QFileInfo(dataPath).absolutePath();
    {
        QMutexLocker itemsLock(&m_itemsMutex);
        // Set under the items lock because createItemFromPackage reads it under that lock alone.
        m_dataDir = dataDir;
    }
    const std::optional<QByteArray> bytes = FUPackage::readFile(dataPath);
    const std::optional<QJsonObject> data = bytes ? FUPackage::parse(*bytes, FUPackage::kDataFormat) : std::nullopt;
    if (!data) {
        m_error = InvalidData;
        return m_setupResult = false;
    }
    m_tracker.setPace(readPace(*data));
    // No cascade is no error: the kit then draws colour effects only.
    m_tracker.loadCascade(readCascade(*data, dataDir));
    return m_setupResult = true;
}

int FURenderer::itemWithContentsOfFile(const QString &path)
{
    const std::optional<QByteArray> bytes = FUPackage::readFile(path);
    if (!bytes) {
        m_error = InvalidItem;
        return 0;
    }
    // A sticker picture in a file's item is resolved relative to that file's folder.
    // createItemFromPackage instead uses the data file's folder.
    return addItem(FUItem::fromPackage(*bytes, QFileInfo(path).absolutePath()));
}

int FURenderer::createItemFromPackage(const QByteArray &package)
{
    QString baseDir;
    {
        QMutexLocker lock(&m_itemsMutex);
        baseDir = m_dataDir;
    }
    return addItem(FUItem::fromPackage(package, baseDir));
}

int FURenderer::addItem(const std::shared_ptr<FUItem> &item)
{
    if (!item) {
        m_error = InvalidItem;
        return 0;
    }
    QMutexLocker lock(&m_itemsMutex);
    // Handles are never handed out twice; after the last one there are none.
    if (m_lastHandle == std::numeric_limits<int>::max())
        return 0;
    const int handle = ++m_lastHandle;
    m_items.emplace(handle, item);
    return handle;
}

std::shared_ptr<FUItem> FURenderer::findItem(int handle) const
{
    QMutexLocker lock(&m_itemsMutex);
    const auto it = m_items.find(handle);
    // The returned copy of the shared pointer keeps the item alive for the caller, even if it is
    // destroyed meanwhile.
    return it == m_items.end() ? nullptr : it->second;
}

bool FURenderer::itemSetParam(int item, const QString &name, const QVariant &value)
{
    const std::shared_ptr<FUItem> found = findItem(item);
    // False for an unknown handle as well as for a refused parameter.
    return found && found->setParam(name, value);
}

void FURenderer::destroyItem(int item)
{
    std::shared_ptr<FUItem> released;
    QMutexLocker lock(&m_itemsMutex);
    const auto it = m_items.find(item);
    if (it == m_items.end())
        return;
    // The item itself is freed after the lock is let go (or by the render
    // that still holds it).
    released = std::move(it->second);
    m_items.erase(it);
    lock.unlock();
}

void FURenderer::destroyAllItems()
{
    std::unordered_map<int, std::shared_ptr<FUItem>> released;
    QMutexLocker lock(&m_itemsMutex);
    // The map is emptied under the lock. The items themselves are released when released goes out
    // of scope, after the unlock.
    released.swap(m_items);
    lock.unlock();
}

int FURenderer::itemCount() const
{
    QMutexLocker lock(&m_itemsMutex);
    return int(m_items.size());
}

void FURenderer::setMaxFaces(int maxFaces)
{
    m_maxFaces = std::clamp(maxFaces, 1, 4);
}

void FURenderer::setExpressionCalibration(bool enabled)
{
    m_expressionCalibration = enabled;
}

bool FURenderer::renderPixelBuffer(uchar *bgra, int width, int height, int stride, int frameId, const int *items,
                                   int itemCount, bool flipx)
{
    Q_UNUSED(frameId); // the tracker keeps its own pace, whatever numbers the host gives
    // stride is in bytes at four per pixel, so each row must hold at least width pixels. items may
    // be null only when itemCount is 0.
    if (!bgra || width <= 0 || height <= 0 || stride / 4 < width || itemCount < 0 || (itemCount > 0 && !items)) {
        m_error = InvalidArgument;
        return false;
    }
    // Handles are looked up under the items lock, and unknown ones are skipped silently. The lock
    // is let go before drawing so other threads can change items meanwhile.
    std::vector<std::shared_ptr<FUItem>> drawn;
    {
        QMutexLocker lock(&m_itemsMutex);
        for (int i = 0; i < itemCount; ++i) {
            const auto it = m_items.find(items[i]);
            if (it != m_items.end())
                drawn.push_back(it->second);
        }
    }
    // The Mat wraps the host's buffer without copying, so drawing writes straight into it.
    cv::Mat frame(height, width, CV_8UC4, bgra, size_t(stride));
    QMutexLocker lock(&m_renderMutex);
    // An OpenCV error leaves the frame partly drawn and reports DrawingFailed.
    try {
        drawItems(frame, drawn, flipx);
    } catch (const cv::Exception &) {
        m_error = DrawingFailed;
        return false;
    }
    return true;
}

void FURenderer::drawItems(cv::Mat &frame, const std::vector<std::shared_ptr<FUItem>> &items, bool flipx)
{
    std::vector<FUBeautyParams> beauties;
    bool needsFaces = false;
    for (const std::shared_ptr<FUItem> &item : items) {
        if (item->kind() == FUItem::Kind::Beauty) {
            // params() returns a copy taken under the item's lock, so a parameter set during this
            // frame takes effect on the next.
            beauties.push_back(item->params());
            needsFaces = needsFaces || beauties.back().warpsFaces();
        } else {
            needsFaces = true;
        }
    }
    // The renderer's limit is passed on every frame, so a change takes effect at the next render.
    m_tracker.setMaxFaces(m_maxFaces);
    // Without anything to put on a face the detector rests; the faces it kept
    // are forgotten, as they would be stale when it starts again.
    if (!needsFaces)
        m_tracker.reset();
    // When no faces are needed the tracker was just reset, so faces() is empty and no warp runs.
    const std::vector<cv::Rect> &faces = needsFaces ? m_tracker.update(frame) : m_tracker.faces();

    // Beauty items apply in the order given, each as smoothing, then warps on the tracked boxes,
    // then its colour table.
    for (const FUBeautyParams &params : beauties) {
        m_smoother.apply(frame, params.blurLevel, params.skinDetect);
        m_warp.apply(frame, faces, params);
        const cv::Mat table = FUColorLookup::table(params);
        if (!FUColorLookup::isIdentity(table))
            FUColorLookup::apply(frame, table);
    }
    // Stickers are painted after every beauty item, so no grading or warp touches them.
    for (const std::shared_ptr<FUItem> &item : items) {
        if (item->kind() == FUItem::Kind::Sticker)
            m_painter.paint(frame, *item, faces, flipx);
    }
}

int FURenderer::trackedFaceCount() const
{
    QMutexLocker lock(&m_renderMutex);
    return int(m_tracker.faces().size());
}

bool FURenderer::faceRect(int face, float rect[4]) const
{
    QMutexLocker lock(&m_renderMutex);
    const std::vector<cv::Rect> &faces = m_tracker.faces();
    if (!rect || face < 0 || face >= int(faces.size()))
        return false;
    const cv::Rect &box = faces[size_t(face)];
    rect[0] = float(box.x);
    rect[1] = float(box.y);
    // The rectangle is left, top, right, bottom in frame pixels: a box at (40, 40) of size 80 × 80
    // gives 40, 40, 120, 120.
    rect[2] = float(box.x + box.width);
    rect[3] = float(box.y + box.height);
    return true;
}

void FURenderer::onCameraChange()
{
    QMutexLocker lock(&m_renderMutex);
    // Old boxes belong to the previous camera's picture; the reset also makes the next frame
    // detect at once.
    m_tracker.reset();
}

bool FURenderer::canDetectFaces() const
{
    QMutexLocker lock(&m_renderMutex);
    return m_tracker.hasDetector();
}

void FURenderer::setFaceDetector(FUFaceTracker::Detector detector)
{
    QMutexLocker lock(&m_renderMutex);
    m_tracker.setDetector(std::move(detector));
}

QString FURenderer::systemErrorString(int error) const
{
    switch (error) {
    case NoError: return {};
    case InvalidArgument: return QStringLiteral("invalid render arguments");
    case InvalidItem: return QStringLiteral("item package missing or malformed");
    case InvalidData: return QStringLiteral("data file missing or malformed");
    case DrawingFailed: return QStringLiteral("drawing failed");
    }
    // Any code outside the known set gives a text carrying its number.
    return QStringLiteral("unknown error %1").arg(error);
}
