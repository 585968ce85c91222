/*
 * Drives the face-effects kit for the beauty filter. Item loads go onto a serial queue; each
 * remembers the generation current when it was asked for and hands its handle to storeItem, which
 * keeps it only if destoryItems has not advanced the generation since. Parameters and slots sit
 * under one mutex; the render copies them, then sets them on the slot-0 item and draws into the
 * frame without holding the lock. A single shared manager is made lazily under a global mutex.
 */
#include "classroom/beauty/FUManager.h"

#include "classroom/beauty/FUManagerDelegate.h"
#include "kits/faceeffects/FURenderer.h"

#include <QFile>
#include <QMutexLocker>

#include <algorithm>
#include <memory>

namespace {

// The removal name: loading it loads nothing and stores handle 0 in the slot.
const QString kNoItem = QStringLiteral("noitem");

QMutex g_sharedMutex;
// The shared manager, and the kit the next one is made on when tests set one.
std::unique_ptr<FUManager> g_shared;
FURendering *g_sharedKit = nullptr;

} // namespace

FUManager::FUManager(FURendering &kit, const QString &bundleFolder)
    : m_kit(kit)
    , m_bundleFolder(bundleFolder)
    , m_itemsDataSource({
          {"EatRabbi", "fengya_ztt_fu", "touhua_ztt_fu"},
          {"fu_zh_duzui", "fu_ztt_live520", "fu_lm_koreaheart", "fu_zh_hezxiong", "ssd_thread_thumb",
           "ssd_thread_cute", "ssd_thread_six"},
          {"defaultFace", "godnessFace", "celebrityFace", "naturalFace"},
      })
    , m_filtersDataSource({"origin", "delta", "electric", "slowlived", "tokyo", "warm"})
    , m_beautyFiltersDataSource({"ziran", "danya", "fennen", "qingxin", "hongrun"})
    , m_filtersCHName({{"ziran", QStringLiteral("自然")},
                       {"danya", QStringLiteral("淡雅")},
                       {"fennen", QStringLiteral("粉嫩")},
                       {"qingxin", QStringLiteral("清新")},
                       {"hongrun", QStringLiteral("红润")}})
    , m_hintDic({{"fu_zh_duzui", QStringLiteral("做嘟嘴动作")}, {"Mood", QStringLiteral("嘴角向上或嘴角向下")}})
{
    // The kit is set up with its data file from the bundle folder before any item is loaded.
    m_kit.setup(m_bundleFolder + QStringLiteral("/v3.bundle"));
    setDefaultParameters();
}

FUManager::~FUManager()
{
    // Lets every queued load finish first, since each task uses this manager.
    m_loadItemQueue.waitForIdle();
}

FUManager &FUManager::shareManager()
{
    QMutexLocker lock(&g_sharedMutex);
    // Made once under the global lock, on the test kit when one was given, else on the process's
    // renderer.
    if (!g_shared)
        g_shared = std::make_unique<FUManager>(g_sharedKit ? *g_sharedKit : FURenderer::shareRenderer());
    return *g_shared;
}

void FUManager::resetSharedForTesting(FURendering *kit)
{
    QMutexLocker lock(&g_sharedMutex);
    // Destroying the old manager waits for its queued loads.
    g_shared.reset();
    g_sharedKit = kit;
}

void FUManager::setDelegate(FUManagerDelegate *delegate)
{
    QMutexLocker lock(&m_mutex);
    m_delegate = delegate;
}

void FUManager::tellDelegate(const QString &name)
{
    FUManagerDelegate *delegate;
    {
        QMutexLocker lock(&m_mutex);
        // Read under the lock but called outside it, so the delegate may call back into the
        // manager without blocking on the mutex.
        delegate = m_delegate;
    }
    if (delegate)
        delegate->didSelectedItem(name);
}

// Parameters -----------------------------------------------------------------

void FUManager::setDefaultParameters()
{
    // Built outside the lock: the first beauty filter ("ziran") is selected and every plain and
    // beauty filter gets level 1.0; the other fields keep their initial values.
    Parameters defaults;
    defaults.selectedFilter = m_beautyFiltersDataSource.first();
    for (const QStringList &names : {m_filtersDataSource, m_beautyFiltersDataSource}) {
        for (const QString &name : names)
            defaults.filtersLevel.insert(name, 1.0);
    }
    QMutexLocker lock(&m_mutex);
    m_parameters = defaults;
    m_enableGesture = false;
    m_enableMaxFaces = true;
}

// Each use makes a getter and a setter that read or write one field under the lock.
#define FU_PARAMETER(Type, getter, setter, field)                                                                 \
    Type FUManager::getter() const                                                                                \
    {                                                                                                             \
        QMutexLocker lock(&m_mutex);                                                                              \
        return m_parameters.field;                                                                                \
    }                                                                                                             \
    void FUManager::setter(Type value)                                                                            \
    {                                                                                                             \
        QMutexLocker lock(&m_mutex);                                                                              \
        m_parameters.field = value;                                                                               \
    }

FU_PARAMETER(int, selectedBlur, setSelectedBlur, selectedBlur)
FU_PARAMETER(bool, skinDetectEnable, setSkinDetectEnable, skinDetectEnable)
FU_PARAMETER(double, beautyLevel, setBeautyLevel, beautyLevel)
FU_PARAMETER(double, redLevel, setRedLevel, redLevel)
FU_PARAMETER(int, faceShape, setFaceShape, faceShape)
FU_PARAMETER(double, faceShapeLevel, setFaceShapeLevel, faceShapeLevel)
FU_PARAMETER(double, enlargingLevel, setEnlargingLevel, enlargingLevel)
FU_PARAMETER(double, thinningLevel, setThinningLevel, thinningLevel)

#undef FU_PARAMETER

QString FUManager::selectedFilter() const
{
    QMutexLocker lock(&m_mutex);
    return m_parameters.selectedFilter;
}

void FUManager::setSelectedFilter(const QString &name)
{
    QMutexLocker lock(&m_mutex);
    m_parameters.selectedFilter = name;
}

double FUManager::selectedFilterLevel() const
{
    QMutexLocker lock(&m_mutex);
    const Parameters &p = m_parameters;
    // With no selected filter, or one without an entry in the levels, the plain level is returned;
    // e.g. "tokyo" stored at 0.4 gives 0.4.
    return p.selectedFilter.isEmpty() ? p.selectedFilterLevel
                                      : p.filtersLevel.value(p.selectedFilter, p.selectedFilterLevel);
}

void FUManager::setSelectedFilterLevel(double level)
{
    QMutexLocker lock(&m_mutex);
    // The plain level is kept as well, for a selection that has no entry.
    m_parameters.selectedFilterLevel = level;
    // The level belongs to the selected filter, so reading it back gives it.
    if (!m_parameters.selectedFilter.isEmpty())
        m_parameters.filtersLevel.insert(m_parameters.selectedFilter, level);
}

QMap<QString, double> FUManager::filtersLevel() const
{
    QMutexLocker lock(&m_mutex);
    return m_parameters.filtersLevel;
}

bool FUManager::enableGesture() const
{
    QMutexLocker lock(&m_mutex);
    return m_enableGesture;
}

void FUManager::setEnableGesture(bool enabled)
{
    {
        QMutexLocker lock(&m_mutex);
        m_enableGesture = enabled;
    }
    // Switching on loads the gesture item into slot 2 at once on the calling thread, not on the
    // loading queue.
    if (enabled) {
        loadGesture();
        return;
    }
    QMutexLocker lock(&m_mutex);
    // The slot is left at 0 and its old handle is destroyed.
    m_kit.destroyItem(std::exchange(m_items[2], 0));
}

bool FUManager::enableMaxFaces() const
{
    QMutexLocker lock(&m_mutex);
    return m_enableMaxFaces;
}

void FUManager::setEnableMaxFaces(bool enabled)
{
    {
        QMutexLocker lock(&m_mutex);
        m_enableMaxFaces = enabled;
    }
    // Four faces when on, one when off.
    m_kit.setMaxFaces(enabled ? 4 : 1);
}

QString FUManager::selectedItem() const
{
    QMutexLocker lock(&m_mutex);
    return m_selectedItem;
}

void FUManager::setSelectedItem(const QString &name)
{
    QMutexLocker lock(&m_mutex);
    m_selectedItem = name;
}

QStringList FUManager::itemsAtIndex(int index) const
{
    // An index outside the groups gives an empty list.
    return index >= 0 && index < m_itemsDataSource.size() ? m_itemsDataSource.at(index) : QStringList();
}

QString FUManager::hintForItem(const QString &name) const
{
    return m_hintDic.value(name);
}

// Items ----------------------------------------------------------------------

void FUManager::loadItems()
{
    // Both go onto the loading queue: the selected item into slot 1, then the beauty item into
    // slot 0.
    loadItem(selectedItem());
    loadFilter();
}

void FUManager::loadItem(const QString &name, int index)
{
    // Other slots are ignored, with no delegate call.
    if (index < 0 || index > 2)
        return;
    quint64 generation;
    {
        QMutexLocker lock(&m_mutex);
        // Taken when the load is asked for, not when it runs, so a destoryItems in between voids
        // it.
        generation = m_generation;
    }
    m_loadItemQueue.async([this, name, index, generation] {
        // Calibration is on only for "houzi" and off for every other name, removals included.
        m_kit.setExpressionCalibration(name == QLatin1String("houzi"));
        // An empty name or "noitem" loads nothing, so handle 0 replaces the slot's item and
        // removes it.
        const bool chosen = !name.isEmpty() && name != kNoItem;
        const int handle = chosen ? m_kit.itemWithContentsOfFile(m_bundleFolder + '/' + name + ".bundle") : 0;
        storeItem(index, handle, generation);
        // The delegate hears the name even when the load was voided or the file gave no item.
        tellDelegate(name);
    });
}

void FUManager::loadFilter()
{
    quint64 generation;
    {
        QMutexLocker lock(&m_mutex);
        generation = m_generation;
    }
    m_loadItemQueue.async([this, generation] {
        QFile file(m_bundleFolder + QStringLiteral("/face_beautification.bundle"));
        // An unreadable file gives an empty package to the kit.
        const QByteArray package = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        const int handle = m_kit.createItemFromPackage(package);
        // These three parameters are set to 0 on each new beauty item before it is stored.
        for (const char *name : {"facewarp_version", "eye_bright", "tooth_whiten"})
            m_kit.itemSetParam(handle, QLatin1String(name), 0);
        storeItem(0, handle, generation);
    });
}

void FUManager::storeItem(int index, int handle, quint64 generation)
{
    QMutexLocker lock(&m_mutex);
    // A mismatch means destoryItems ran after this load was asked for, so the new handle is
    // dropped.
    if (generation != m_generation) {
        // The filter was switched off after this load was asked for.
        m_kit.destroyItem(handle);
        return;
    }
    // The replaced handle is destroyed: slot 1 holding 7 and a new 9 leaves 9 in the slot and
    // destroys 7.
    m_kit.destroyItem(std::exchange(m_items[size_t(index)], handle));
}

void FUManager::loadGesture()
{
    QMutexLocker lock(&m_mutex);
    // Runs at once under the lock, outside the queue and its generation check.
    m_kit.destroyItem(std::exchange(m_items[2], 0));
    m_items[2] = m_kit.itemWithContentsOfFile(m_bundleFolder + QStringLiteral("/heart_v2.bundle"));
}

void FUManager::destroyItemAtIndex(int index)
{
    if (index < 0 || index > 2)
        return;
    // Queued behind the loads, so a removal asked for after a load is not
    // undone by that load finishing later.
    loadItem(kNoItem, index);
}

void FUManager::destoryItems()
{
    {
        QMutexLocker lock(&m_mutex);
        // Advancing first voids every queued load: one asked for at generation 0 finishes after
        // the move to 1, and storeItem sees 0 ≠ 1 and destroys its handle.
        ++m_generation;
        m_kit.destroyAllItems();
        m_items = {0, 0, 0};
    }
    // Called after the lock is released, because it takes the same non-recursive mutex.
    setDefaultParameters();
}

int FUManager::itemAt(int index) const
{
    QMutexLocker lock(&m_mutex);
    // A slot outside 0..2 gives 0.
    return index >= 0 && index <= 2 ? m_items[size_t(index)] : 0;
}

void FUManager::waitForLoads()
{
    m_loadItemQueue.waitForIdle();
}

// Rendering --------------------------------------------------------------------

void FUManager::renderItemsToPixelBuffer(uchar *bgra, int width, int height, int stride)
{
    std::array<int, 3> items;
    Parameters p;
    {
        QMutexLocker lock(&m_mutex);
        // Copies taken under the lock; the kit calls below run without it, so setters never wait
        // for a render.
        items = m_items;
        p = m_parameters;
    }
    // The same fallback as selectedFilterLevel: an unlisted filter uses the plain level.
    const double filterLevel = p.filtersLevel.value(p.selectedFilter, p.selectedFilterLevel);
    const int beauty = items[0];
    m_kit.itemSetParam(beauty, QStringLiteral("filter_name"), p.selectedFilter);
    m_kit.itemSetParam(beauty, QStringLiteral("filter_level"), filterLevel);
    m_kit.itemSetParam(beauty, QStringLiteral("blur_level"), p.selectedBlur);
    m_kit.itemSetParam(beauty, QStringLiteral("skin_detect"), p.skinDetectEnable);
    m_kit.itemSetParam(beauty, QStringLiteral("color_level"), p.beautyLevel);
    m_kit.itemSetParam(beauty, QStringLiteral("red_level"), p.redLevel);
    m_kit.itemSetParam(beauty, QStringLiteral("face_shape"), p.faceShape);
    m_kit.itemSetParam(beauty, QStringLiteral("face_shape_level"), p.faceShapeLevel);
    m_kit.itemSetParam(beauty, QStringLiteral("eye_enlarging"), p.enlargingLevel);
    m_kit.itemSetParam(beauty, QStringLiteral("cheek_thinning"), p.thinningLevel);
    // The frame number is read before the render and advanced after it, so the first frame is
    // numbered 0.
    m_kit.renderPixelBuffer(bgra, width, height, stride, m_frameID.load(), items.data(), int(items.size()), true);
    ++m_frameID;
}

QPointF FUManager::getFaceCenterInFrameSize(QSizeF frameSize)
{
    float rect[4];
    QMutexLocker lock(&m_mutex);
    // Updated only for a positive frame size and when the kit reports face 0; otherwise the last
    // value, (0.5, 0.5) at first, is returned.
    if (frameSize.width() > 0 && frameSize.height() > 0 && m_kit.faceRect(0, rect)) {
        const double w = frameSize.width(), h = frameSize.height();
        // Each coordinate is the distance from the far edge to the midpoint of two rect entries,
        // as a fraction: width 320 with entries 100 and 140 gives (320 − 120) / 320 = 0.625.
        m_faceCenter = {(w - (rect[0] + rect[2]) / 2) / w, (h - (rect[1] + rect[3]) / 2) / h};
    }
    return m_faceCenter;
}

void FUManager::getLandmarks(float *landmarks, int count) const
{
    if (landmarks && count > 0)
        std::fill(landmarks, landmarks + count, 0.0f);
}

bool FUManager::isTracking() const
{
    return m_kit.trackedFaceCount() > 0;
}

void FUManager::onCameraChange()
{
    m_kit.onCameraChange();
}

QString FUManager::getError() const
{
    const int error = m_kit.systemError();
    // Error code 0 means none and gives an empty text.
    return error == 0 ? QString() : m_kit.systemErrorString(error);
}
