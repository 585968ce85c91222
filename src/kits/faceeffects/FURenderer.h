#pragma once

#include "kits/faceeffects/FUFaceTracker.h"
#include "kits/faceeffects/FUFaceWarp.h"
#include "kits/faceeffects/FURendering.h"
#include "kits/faceeffects/FUSkinSmoother.h"
#include "kits/faceeffects/FUStickerPainter.h"

#include <QMutex>

#include <atomic>
#include <memory>
#include <unordered_map>

class FUItem;

// The face-effects kit: beauty items (skin smoothing, colour grading, face
// warps) and stickers drawn over faces that a cascade detector finds.
//
// Thread safety: items may be created, changed and destroyed on any thread
// while another renders. Items live in a locked table as shared pointers; a
// render takes its own references to the items it draws under the lock, so
// an item destroyed meanwhile stays alive until that render is done and the
// next render no longer sees it. Renders are serialised among themselves.
class FURenderer : public FURendering
{
public:
    enum Error { NoError = 0, InvalidArgument = 1, InvalidItem = 2, InvalidData = 3, DrawingFailed = 4 };

    FURenderer();
    ~FURenderer() override;

    // The process's kit, made on first use.
    static FURenderer &shareRenderer();

    // Data file: {"format": "vantiko-face-data", "version": 1, "cascade":
    // file name, "folders": [folders to look in], "detectionInterval": 3,
    // "keepFrames": 10, "detectionSize": [160, 120], "scaleFactor": 1.03,
    // "minNeighbors": 3}. The cascade is looked
    // up in the folders, then beside the data file.
    bool setup(const QString &dataPath) override;
    int itemWithContentsOfFile(const QString &path) override;
    int createItemFromPackage(const QByteArray &package) override;
    bool itemSetParam(int item, const QString &name, const QVariant &value) override;
    void destroyItem(int item) override;
    void destroyAllItems() override;
    void setMaxFaces(int maxFaces) override;
    void setExpressionCalibration(bool enabled) override;
    bool renderPixelBuffer(uchar *bgra, int width, int height, int stride, int frameId, const int *items,
                           int itemCount, bool flipx) override;
    int trackedFaceCount() const override;
    bool faceRect(int face, float rect[4]) const override;
    void onCameraChange() override;
    int systemError() const override { return m_error.load(); }
    QString systemErrorString(int error) const override;

    // Whether set-up found the face cascade (without it only colour effects
    // are drawn).
    bool canDetectFaces() const;
    // Puts another face detector in place of the cascade.
    void setFaceDetector(FUFaceTracker::Detector detector);
    // How many items are alive.
    int itemCount() const;

private:
    int addItem(const std::shared_ptr<FUItem> &item);
    std::shared_ptr<FUItem> findItem(int handle) const;
    void drawItems(cv::Mat &frame, const std::vector<std::shared_ptr<FUItem>> &items, bool flipx);

    mutable QMutex m_itemsMutex;
    std::unordered_map<int, std::shared_ptr<FUItem>> m_items;
    int m_lastHandle = 0;
    QString m_dataDir;

    // Set-up state and the drawing stages; held during a render.
    mutable QMutex m_renderMutex;
    bool m_setUp = false;
    bool m_setupResult = false;
    FUFaceTracker m_tracker;
    FUSkinSmoother m_smoother;
    FUFaceWarp m_warp;
    FUStickerPainter m_painter;

    std::atomic<int> m_error{NoError};
    std::atomic<int> m_maxFaces{4};
    std::atomic<bool> m_expressionCalibration{false};
};
