/*
 * Runs face detection on a steady cadence and keeps the last boxes between detections. update()
 * counts frames. Only on a detection frame does it shrink the frame, turn it grey and hand it to
 * an injected detector or else the loaded cascade. The hits are then scaled back to frame pixels,
 * clipped, sorted by area and cut to the face limit. The cascade path alternates cheap scans,
 * limited to the sizes of the last faces, with a full scan every few detections. reset() clears
 * this state so the next update detects at once.
 */
#include "kits/faceeffects/FUFaceTracker.h"

#include <opencv2/core/persistence.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>

bool FUFaceTracker::loadCascade(const QByteArray &cascade)
{
    try {
        // The bytes are parsed in memory as a stored file. A read failure or an OpenCV exception
        // leaves an empty classifier, and hasDetector() then depends on an injected detector
        // alone.
        cv::FileStorage storage(cascade.toStdString(), cv::FileStorage::READ | cv::FileStorage::MEMORY);
        if (!storage.isOpened() || !m_cascade.read(storage.getFirstTopLevelNode()))
            m_cascade = cv::CascadeClassifier();
    } catch (const cv::Exception &) {
        m_cascade = cv::CascadeClassifier();
    }
    return !m_cascade.empty();
}

bool FUFaceTracker::hasDetector() const
{
    return m_detector || !m_cascade.empty();
}

void FUFaceTracker::setDetector(Detector detector)
{
    m_detector = std::move(detector);
    // Boxes from the previous detector are dropped so the new one starts from a fresh detection.
    reset();
}

void FUFaceTracker::setMaxFaces(int maxFaces)
{
    m_maxFaces = std::clamp(maxFaces, 1, 4);
}

void FUFaceTracker::reset()
{
    m_faces.clear();
    m_detected.clear();
    // -1 makes the next update() detect straight away instead of waiting an interval.
    m_framesSinceDetection = -1;
    m_framesSinceSeen = 0;
}

namespace {

// Every this many detections the whole picture is scanned again.
constexpr int kFullScanEvery = 5;

} // namespace

std::vector<cv::Rect> FUFaceTracker::detectWithCascade(const cv::Mat &grey)
{
    std::vector<cv::Rect> found;
    if (m_cascade.empty())
        return found;
    cv::equalizeHist(grey, m_grey);
    // After a full scan m_localScans is 0. The next four detections are local and the fifth is
    // full again. A local scan that finds nothing falls through to a full scan at once.
    if (!m_detected.empty() && ++m_localScans < kFullScanEvery) {
        found = detectNearKnownSizes();
        if (!found.empty()) {
            m_detected = found;
            return found;
        }
    }
    m_localScans = 0;
    m_cascade.detectMultiScale(m_grey, found, m_pace.scaleFactor, m_pace.minNeighbors, 0, cv::Size(24, 24));
    m_detected = found;
    return found;
}

std::vector<cv::Rect> FUFaceTracker::detectNearKnownSizes()
{
    // Faces from 0.8 times the smallest to 1.3 times the largest known one:
    // the small window sizes cost the most, and a face does not change its
    // size much between two detections.
    int smallest = m_grey.cols, largest = 0;
    for (const cv::Rect &known : m_detected) {
        smallest = std::min(smallest, known.width);
        largest = std::max(largest, known.width);
    }
    std::vector<cv::Rect> found;
    // Example: known widths 40 and 50 give windows from 32 to 65 pixels.
    m_cascade.detectMultiScale(m_grey, found, m_pace.scaleFactor, m_pace.minNeighbors, 0,
                               cv::Size(smallest * 4 / 5, smallest * 4 / 5),
                               cv::Size(largest * 13 / 10, largest * 13 / 10));
    return found;
}

const std::vector<cv::Rect> &FUFaceTracker::update(const cv::Mat &bgra)
{
    if (!hasDetector()) {
        m_faces.clear();
        return m_faces;
    }
    ++m_framesSinceSeen;
    // With interval 3 a detection frame is followed by two frames that reuse its boxes, so
    // detection runs on every third frame.
    if (m_framesSinceDetection >= 0 && ++m_framesSinceDetection < m_pace.interval) {
        // keepFrames counts frames, not detections: with keepFrames 10, boxes survive ten frames
        // without a sighting and are cleared on the eleventh.
        if (m_framesSinceSeen > m_pace.keepFrames)
            m_faces.clear();
        return m_faces;
    }
    m_framesSinceDetection = 0;

    cv::resize(bgra, m_small, m_pace.detectionSize, 0, 0, cv::INTER_AREA);
    cv::cvtColor(m_small, m_grey, cv::COLOR_BGRA2GRAY);
    std::vector<cv::Rect> found = m_detector ? m_detector(m_grey) : detectWithCascade(m_grey);

    // Example: a 640 × 480 frame and a 160 × 120 detection size give sx = sy = 4, so a hit at (10,
    // 10, 20, 20) becomes (40, 40, 80, 80).
    const double sx = double(bgra.cols) / m_pace.detectionSize.width;
    const double sy = double(bgra.rows) / m_pace.detectionSize.height;
    const cv::Rect frame(0, 0, bgra.cols, bgra.rows);
    std::vector<cv::Rect> boxes;
    for (const cv::Rect &r : found) {
        const cv::Rect box = cv::Rect(cvRound(r.x * sx), cvRound(r.y * sy), cvRound(r.width * sx),
                                      cvRound(r.height * sy))
                             & frame;
        if (!box.empty())
            boxes.push_back(box);
    }
    // Largest first, so the cut below keeps the biggest faces.
    std::sort(boxes.begin(), boxes.end(), [](const cv::Rect &a, const cv::Rect &b) { return a.area() > b.area(); });
    if (int(boxes.size()) > m_maxFaces)
        boxes.resize(size_t(m_maxFaces));

    // A detection that finds nothing keeps the old boxes until keepFrames runs out; finding
    // something restarts that count.
    if (!boxes.empty()) {
        m_faces = std::move(boxes);
        m_framesSinceSeen = 0;
    } else if (m_framesSinceSeen > m_pace.keepFrames) {
        m_faces.clear();
    }
    return m_faces;
}
