#pragma once

#include "kits/faceeffects/FUBeautyParams.h"

#include <opencv2/core.hpp>

#include <vector>

// Eye enlarging and cheek thinning: each face box is warped in place by a
// displacement that fades to nothing at the box's edges, so no pixel outside
// a face box changes. The eyes and the cheeks sit at fixed proportions of the
// box (the detector gives boxes, not landmarks). The face shape ("face_shape"
// at "face_shape_level") weighs the two warps.
class FUFaceWarp
{
public:
    void apply(cv::Mat &bgra, const std::vector<cv::Rect> &faces, const FUBeautyParams &params);

private:
    void warpFace(cv::Mat &bgra, const cv::Rect &face, double eye, double cheek);
    void buildMaps(cv::Size size, double eye, double cheek);

    cv::Mat m_mapX, m_mapY, m_source;
    // The maps depend only on the box size and the two strengths; a face that
    // keeps its box between detections reuses them.
    cv::Size m_mapSize;
    double m_mapEye = -1, m_mapCheek = -1;
};
