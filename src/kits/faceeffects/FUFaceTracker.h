#pragma once

#include <QByteArray>

#include <opencv2/core.hpp>
#include <opencv2/objdetect.hpp>

#include <functional>
#include <vector>

// Finds faces in the frames at a steady pace: every interval-th frame a grey
// copy scaled down to the detection size goes through the face cascade; the
// boxes found are kept, in frame pixels, for the frames in between and for a
// few frames after the face was last seen, so a missed detection does not make
// stickers blink. While faces are known the cascade looks only for faces of
// about their size, and for every size every few detections, so new faces
// are found too.
class FUFaceTracker
{
public:
    // Finds faces in a small grey picture; the boxes are in its pixels.
    using Detector = std::function<std::vector<cv::Rect>(const cv::Mat &grey)>;

    struct Pace
    {
        int interval = 3;                // detect on every interval-th frame
        int keepFrames = 10;             // keep boxes this long after the last sighting
        cv::Size detectionSize{160, 120};
        // The cascade's step between window sizes and the overlapping hits
        // it needs: small steps find faces near its smallest window.
        double scaleFactor = 1.03;
        int minNeighbors = 3;
    };

    // Reads the cascade from the bytes of its file; false when they are not
    // a cascade (the tracker then finds nothing).
    bool loadCascade(const QByteArray &cascade);
    bool hasDetector() const;
    // Puts another detector in place of the cascade (tests inject faces).
    void setDetector(Detector detector);

    void setPace(const Pace &pace) { m_pace = pace; }
    void setMaxFaces(int maxFaces);

    // The faces of this frame, largest first, at most maxFaces.
    const std::vector<cv::Rect> &update(const cv::Mat &bgra);
    const std::vector<cv::Rect> &faces() const { return m_faces; }
    void reset();

private:
    std::vector<cv::Rect> detectWithCascade(const cv::Mat &grey);
    std::vector<cv::Rect> detectNearKnownSizes();

    cv::CascadeClassifier m_cascade;
    Detector m_detector;
    Pace m_pace;
    int m_maxFaces = 4;
    int m_framesSinceDetection = -1; // -1: detect on the next frame
    int m_framesSinceSeen = 0;
    std::vector<cv::Rect> m_faces;
    // The last boxes the cascade found, in detection pixels, and how many
    // detections since the last scan of the whole picture.
    std::vector<cv::Rect> m_detected;
    int m_localScans = 0;
    cv::Mat m_small, m_grey;
};
