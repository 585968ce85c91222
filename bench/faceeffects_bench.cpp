// Cost of the camera beauty filter per frame on one core: the shipped beauty
// item at its defaults, with and without a face in the picture, and the face
// detection on its small grey picture.
#include "kits/faceeffects/FUFaceTracker.h"
#include "kits/faceeffects/FURenderer.h"

#include <QFile>
#include <QImage>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <benchmark/benchmark.h>

namespace {

const QString kPhoto = QStringLiteral(VANTIKO_SOURCE_DIR "/tests/faceeffects/astronaut-320x240.png");

// The photograph at the frame size, BGRA (pixels doubled for 640 × 480, so the
// face is the one the detector sees at 320 × 240).
cv::Mat photoFrame(int width, int height)
{
    QImage photo = QImage(kPhoto).convertToFormat(QImage::Format_ARGB32);
    const cv::Mat view(photo.height(), photo.width(), CV_8UC4, photo.bits(), size_t(photo.bytesPerLine()));
    cv::Mat frame;
    cv::resize(view, frame, cv::Size(width, height), 0, 0, cv::INTER_NEAREST);
    return frame;
}

void BM_BeautyFilterAtDefaults(benchmark::State &state)
{
    cv::setNumThreads(1);
    const int width = int(state.range(0)), height = int(state.range(1));
    const bool withFace = state.range(2) != 0;
    FURenderer kit;
    kit.setup(QStringLiteral(":/faceunity/v3.bundle"));
    if (!withFace)
        kit.setFaceDetector([](const cv::Mat &) { return std::vector<cv::Rect>{}; });
    const int beauty = kit.itemWithContentsOfFile(QStringLiteral(":/faceunity/face_beautification.bundle"));
    const cv::Mat source = photoFrame(width, height);
    cv::Mat frame = source.clone();
    int frameId = 0;
    for (auto _ : state) {
        state.PauseTiming();
        source.copyTo(frame);
        state.ResumeTiming();
        kit.renderPixelBuffer(frame.data, width, height, int(frame.step), frameId++, &beauty, 1, true);
    }
    state.counters["faces"] = kit.trackedFaceCount();
    state.SetLabel(withFace ? "with a face" : "without a face");
}
BENCHMARK(BM_BeautyFilterAtDefaults)
    ->Args({320, 240, 1})
    ->Args({320, 240, 0})
    ->Args({640, 480, 1})
    ->Args({640, 480, 0})
    ->Unit(benchmark::kMillisecond);

void BM_FaceDetection160x120(benchmark::State &state)
{
    cv::setNumThreads(1);
    QFile cascade(QStringLiteral("/usr/share/opencv4/lbpcascades/lbpcascade_frontalface_improved.xml"));
    if (!cascade.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no face cascade installed");
        return;
    }
    FUFaceTracker tracker;
    tracker.loadCascade(cascade.readAll());
    tracker.setPace({1, 10, {160, 120}});
    const cv::Mat frame = photoFrame(160, 120);
    for (auto _ : state)
        benchmark::DoNotOptimize(tracker.update(frame).size());
    state.counters["faces"] = double(tracker.faces().size());
}
BENCHMARK(BM_FaceDetection160x120)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
