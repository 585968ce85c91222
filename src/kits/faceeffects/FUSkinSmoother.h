#pragma once

#include <opencv2/core.hpp>

// Skin smoothing: an edge-preserving guided filter on the picture's
// brightness (the brightness guides itself), built on box filters so that its
// cost does not grow with the radius. The change in brightness is added to
// each colour channel, weighed by the blur level and, when skin detection is
// on, by a feathered skin mask, so hair, eyes and background stay sharp and
// colours keep their hue. Keeps its work buffers between frames.
class FUSkinSmoother
{
public:
    // blurLevel 0..6 (0 leaves the frame as it is).
    void apply(cv::Mat &bgra, int blurLevel, bool skinDetect);

    // The feathered skin mask of a BGR frame: 0..1 floats, 1 on skin colours
    // (YCrCb's usual skin box).
    static void skinMask(const cv::Mat &bgr, cv::Mat &mask);

private:
    cv::Mat m_bgr, m_grey, m_luma, m_small, m_mean, m_meanSq, m_a, m_b, m_delta, m_mask, m_delta16, m_delta3;
};
