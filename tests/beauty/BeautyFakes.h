/*
 * Test doubles for the beauty pipeline: a face-effects kit that logs each call as text and tracks
 * live item handles, a frame source the test drives by hand, and a video consumer that keeps
 * copies of what it receives. Each guards its records with a mutex, so a test can read them while
 * calls come in on other threads.
 */
#pragma once

#include "classroom/beauty/FUFrameSource.h"
#include "kits/faceeffects/FURendering.h"
#include "kits/rtc/AgoraVideoFrameConsumer.h"

#include <QFile>
#include <QMutex>
#include <QStringList>

#include <set>
#include <vector>

// A kit that records what the manager asks of it. Items exist for item files
// that exist and for any non-empty package; a render writes the frame number
// into every pixel's blue byte, so a filtered frame is easy to tell.
class RecordingKit : public FURendering
{
public:
    // One render call: its frame number, its own copy of the item handles passed in, and the
    // mirroring flag.
    struct Render
    {
        int frameId;
        std::vector<int> items;
        bool flipx;
    };

    QStringList calls() const { QMutexLocker lock(&m_mutex); return m_calls; }
    void clearCalls() { QMutexLocker lock(&m_mutex); m_calls.clear(); }
    std::vector<Render> renders() const { QMutexLocker lock(&m_mutex); return m_renders; }
    std::set<int> alive() const { QMutexLocker lock(&m_mutex); return m_alive; }

    bool setup(const QString &path) override { record("setup " + path); return true; }
    int itemWithContentsOfFile(const QString &path) override
    {
        // The call is logged by file name only, for example "file fengya_ztt_fu.bundle -> 2". A
        // missing file yields handle 0, which add neither logs as a new item nor keeps alive.
        return add("file " + path.section('/', -1), QFile::exists(path));
    }
    int createItemFromPackage(const QByteArray &package) override { return add("package", !package.isEmpty()); }
    bool itemSetParam(int item, const QString &name, const QVariant &value) override
    {
        record(QStringLiteral("param %1 %2=%3").arg(item).arg(name, value.toString()));
        return true;
    }
    void destroyItem(int item) override
    {
        QMutexLocker lock(&m_mutex);
        // Handle 0 is never stored in m_alive, so ignoring it keeps the log free of destructions
        // that removed nothing.
        if (item == 0)
            return; // the manager may pass an empty slot along; that is no destruction
        m_calls << QStringLiteral("destroy %1").arg(item);
        m_alive.erase(item);
    }
    void destroyAllItems() override
    {
        QMutexLocker lock(&m_mutex);
        m_calls << "destroyAll";
        m_alive.clear();
    }
    void setMaxFaces(int maxFaces) override { record(QStringLiteral("maxFaces %1").arg(maxFaces)); }
    void setExpressionCalibration(bool) override {}
    bool renderPixelBuffer(uchar *bgra, int width, int height, int stride, int frameId, const int *items,
                           int count, bool flipx) override
    {
        {
            QMutexLocker lock(&m_mutex);
            m_renders.push_back({frameId, std::vector<int>(items, items + count), flipx});
        }
        // Writes only the first byte of each 4-byte pixel, which is blue in BGRA. The frame number
        // is truncated to a byte, so frame 300 reads as 44.
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                bgra[y * stride + 4 * x] = uchar(frameId);
        }
        return true;
    }
    int trackedFaceCount() const override { return 0; }
    bool faceRect(int, float *) const override { return false; }
    void onCameraChange() override {}
    int systemError() const override { return 0; }
    QString systemErrorString(int) const override { return {}; }

private:
    void record(const QString &call) { QMutexLocker lock(&m_mutex); m_calls << call; }
    int add(const QString &call, bool exists)
    {
        QMutexLocker lock(&m_mutex);
        // Handles count up from 1 and are never reused, so a reloaded slot always gets a new,
        // larger number; 0 stands for no item.
        const int handle = exists ? ++m_last : 0;
        m_calls << QStringLiteral("%1 -> %2").arg(call).arg(handle);
        if (handle)
            m_alive.insert(handle);
        return handle;
    }

    // Mutable so the const getters can lock it.
    mutable QMutex m_mutex;
    QStringList m_calls;
    std::vector<Render> m_renders;
    std::set<int> m_alive;
    int m_last = 0;
};

// A camera that shows what the test hands it.
class StillFrameSource : public FUFrameSource
{
public:
    // starts counts every call to start, so a test can see whether FUCamera started the source
    // again. Tests also clear running by hand to act out a camera that stopped by itself.
    int starts = 0;
    bool running = false;

    void setFrameHandler(FrameHandler handler) override { QMutexLocker lock(&m_mutex); m_handler = std::move(handler); }
    void start() override { ++starts; running = true; }
    void stop() override { running = false; }
    bool isRunning() const override { return running; }

    // Calls the handler on the caller's thread while holding the lock, so setFrameHandler cannot
    // swap the handler mid-call. The image is deep-copied, so the receiver owns its pixels.
    void deliver(const QImage &image, qint64 timestamp)
    {
        QMutexLocker lock(&m_mutex);
        if (m_handler)
            m_handler({image.copy(), timestamp});
    }

private:
    QMutex m_mutex;
    FrameHandler m_handler;
};

class RecordingConsumer : public AgoraVideoFrameConsumer
{
public:
    struct Frame
    {
        QImage image;
        qint64 timestamp;
        int rotation;
    };

    void consumePixelBuffer(const QImage &image, qint64 timestamp, int rotation) override
    {
        QMutexLocker lock(&m_mutex);
        // The deep copy keeps the recorded frame intact whatever the caller does with its buffer
        // afterwards.
        m_frames.push_back({image.copy(), timestamp, rotation});
    }
    std::vector<Frame> frames() const { QMutexLocker lock(&m_mutex); return m_frames; }

private:
    mutable QMutex m_mutex;
    std::vector<Frame> m_frames;
};
