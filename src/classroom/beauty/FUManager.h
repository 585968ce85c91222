#pragma once

#include "classroom/beauty/FUItemChooser.h"
#include "foundation/Threads.h"

#include <QHash>
#include <QMap>
#include <QMutex>
#include <QPointF>
#include <QSize>

#include <array>
#include <atomic>
#include <memory>

class FURendering;
class FUManagerDelegate;

// The process's driver of the face-effects kit for the camera beauty filter:
// three item slots (0 the beauty item, 1 the prop, 2 the expression or
// gesture), the beauty parameters with their defaults, item loading on a
// serial queue, and the render into camera frames.
//
// Threads: the slots and parameters are written by the main thread and the
// loading queue and read by the render on the capture thread, so they are
// kept under one lock; a render works on a copy. Switching the filter off
// (destoryItems) makes every load queued before it void, so a load still
// waiting cannot bring an item back after the switch.
class FUManager : public FUItemChooser
{
public:
    // Where the kit's data and item files are.
    static inline const QString kBundleFolder = QStringLiteral(":/faceunity");

    FUManager(FURendering &kit, const QString &bundleFolder = kBundleFolder);
    ~FUManager() override;

    // The process's manager on the process's kit, made on first use.
    static FUManager &shareManager();
    // Tests only: the next shareManager() makes a fresh manager on the given
    // kit (the process's kit when null). No other thread may use the old one.
    static void resetSharedForTesting(FURendering *kit = nullptr);

    void setDelegate(FUManagerDelegate *delegate);

    // Parameters (any thread).
    void setDefaultParameters();
    QString selectedFilter() const;
    void setSelectedFilter(const QString &name);
    // The level of the selected filter (its entry in the filter levels).
    double selectedFilterLevel() const;
    void setSelectedFilterLevel(double level);
    QMap<QString, double> filtersLevel() const;
    int selectedBlur() const;
    void setSelectedBlur(int level);
    bool skinDetectEnable() const;
    void setSkinDetectEnable(bool enabled);
    double beautyLevel() const;
    void setBeautyLevel(double level);
    double redLevel() const;
    void setRedLevel(double level);
    int faceShape() const;
    void setFaceShape(int faceShape) override;
    double faceShapeLevel() const;
    void setFaceShapeLevel(double level);
    double enlargingLevel() const;
    void setEnlargingLevel(double level);
    double thinningLevel() const;
    void setThinningLevel(double level);
    bool enableGesture() const;
    void setEnableGesture(bool enabled);
    bool enableMaxFaces() const;
    void setEnableMaxFaces(bool enabled);
    QString selectedItem() const;
    void setSelectedItem(const QString &name);

    QList<QStringList> itemsDataSource() const override { return m_itemsDataSource; }
    QStringList itemsAtIndex(int index) const;
    QStringList filtersDataSource() const { return m_filtersDataSource; }
    QStringList beautyFiltersDataSource() const { return m_beautyFiltersDataSource; }
    QHash<QString, QString> filtersCHName() const { return m_filtersCHName; }
    QList<int> faceShapes() const override { return {3, 0, 1, 2}; }
    QString hintForItem(const QString &name) const override;

    // Items. Loads and removals of one slot run on the loading queue in the
    // order asked; destoryItems runs at once.
    void loadItems();
    void loadItem(const QString &name) { loadItem(name, 1); }
    void loadItem(const QString &name, int index) override;
    void loadFilter();
    void loadGesture();
    void destroyItemAtIndex(int index) override;
    void destoryItems();
    // The handle in a slot (0 for none or a slot outside 0..2).
    int itemAt(int index) const;
    // Waits until every load queued so far has run.
    void waitForLoads();

    // Draws the items into a BGRA frame in place with the current parameters
    // and advances the frame number (capture thread).
    void renderItemsToPixelBuffer(uchar *bgra, int width, int height, int stride);
    int frameID() const { return m_frameID.load(); }

    // Face queries on the latest rendered frame.
    QPointF getFaceCenterInFrameSize(QSizeF frameSize);
    // The kit tracks no landmarks: the buffer is zeroed.
    void getLandmarks(float *landmarks, int count) const;
    bool isTracking() const;
    bool isCalibrating() const { return false; }
    void onCameraChange();
    // The kit's last error as text, empty for none.
    QString getError() const;

private:
    struct Parameters
    {
        QString selectedFilter;
        QMap<QString, double> filtersLevel;
        double selectedFilterLevel = 1.0;
        int selectedBlur = 4;
        bool skinDetectEnable = true;
        double beautyLevel = 0.3;
        double redLevel = 0.5;
        int faceShape = 3;
        double faceShapeLevel = 0.5;
        double enlargingLevel = 0.5;
        double thinningLevel = 1.0;
    };

    // Puts a new handle into a slot unless the slot's loads were voided since
    // the load was queued; the replaced (or refused) item is destroyed.
    void storeItem(int index, int handle, quint64 generation);
    void tellDelegate(const QString &name);

    FURendering &m_kit;
    const QString m_bundleFolder;
    const QList<QStringList> m_itemsDataSource;
    const QStringList m_filtersDataSource;
    const QStringList m_beautyFiltersDataSource;
    const QHash<QString, QString> m_filtersCHName;
    const QHash<QString, QString> m_hintDic;

    mutable QMutex m_mutex;
    std::array<int, 3> m_items = {0, 0, 0};
    quint64 m_generation = 0;
    Parameters m_parameters;
    bool m_enableGesture = false;
    bool m_enableMaxFaces = true;
    QString m_selectedItem;
    FUManagerDelegate *m_delegate = nullptr;
    QPointF m_faceCenter{0.5, 0.5};

    std::atomic<int> m_frameID{0};
    SerialQueue m_loadItemQueue;
};
