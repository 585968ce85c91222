#pragma once

#include "kits/faceeffects/FUItem.h"

#include <opencv2/core.hpp>

#include <vector>

// Draws a sticker item over every tracked face: its picture scaled to the
// face, centred on its anchor, alpha-blended into the frame and clipped to
// it. Mirroring flips the picture and its sideways offset, not the frame.
class FUStickerPainter
{
public:
    void paint(cv::Mat &bgra, const FUItem &sticker, const std::vector<cv::Rect> &faces, bool mirror);

    // Where the sticker goes on a face, in frame pixels (may reach outside).
    static cv::Rect placement(const FUItem &sticker, const cv::Rect &face, bool mirror);

private:
    cv::Mat m_scaled;
};
