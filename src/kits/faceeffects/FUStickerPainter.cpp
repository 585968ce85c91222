/*
 * Places a sticker's picture over each face and alpha-blends it into a BGRA frame: placement turns
 * the item's scale, anchor and offset into a rectangle, and paint resizes the picture into a
 * reused buffer, flips it when mirrored, and blends only the part that lies inside the frame.
 */
#include "kits/faceeffects/FUStickerPainter.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace {

// The anchor's height in the face box, as a share of the box's height.
double anchorHeight(FUItem::Anchor anchor)
{
    switch (anchor) {
    case FUItem::Anchor::Top: return 0.0;
    case FUItem::Anchor::Eyes: return 0.3;
    case FUItem::Anchor::Nose: return 0.55;
    case FUItem::Anchor::Mouth: return 0.75;
    case FUItem::Anchor::Chin: return 1.0;
    case FUItem::Anchor::Centre: return 0.5;
    }
    return 0.5;
}

} // namespace

// Width is scale times face width and height keeps the picture's aspect ratio; e.g. a 100×100 face
// at (50,40), scale 1.2, a 200×100 picture, the Eyes anchor and no offset give (40,40) with size
// 120×60.
cv::Rect FUStickerPainter::placement(const FUItem &sticker, const cv::Rect &face, bool mirror)
{
    const cv::Mat &image = sticker.image();
    const double width = sticker.scale() * face.width;
    const double height = width * image.rows / std::max(1, image.cols);
    const double dx = (mirror ? -1 : 1) * sticker.offset().x * face.width;
    const double cx = face.x + 0.5 * face.width + dx;
    const double cy = face.y + anchorHeight(sticker.anchor()) * face.height + sticker.offset().y * face.height;
    return {int(std::lround(cx - width / 2)), int(std::lround(cy - height / 2)), std::max(1, int(std::lround(width))),
            std::max(1, int(std::lround(height)))};
}

void FUStickerPainter::paint(cv::Mat &bgra, const FUItem &sticker, const std::vector<cv::Rect> &faces, bool mirror)
{
    const cv::Rect frame(0, 0, bgra.cols, bgra.rows);
    for (const cv::Rect &face : faces) {
        const cv::Rect place = placement(sticker, face, mirror);
        const cv::Rect visible = place & frame;
        // A sticker far larger than the frame is a broken item, not a picture.
        if (visible.empty() || place.width > 4 * frame.width || place.height > 4 * frame.height)
            continue;
        cv::resize(sticker.image(), m_scaled, place.size(), 0, 0, cv::INTER_AREA);
        if (mirror)
            cv::flip(m_scaled, m_scaled, 1);
        for (int y = visible.y; y < visible.y + visible.height; ++y) {
            uchar *dst = bgra.ptr<uchar>(y) + 4 * visible.x;
            // Source pixels are offset by where the visible part starts inside the placement, so
            // clipping at the left or top skips the hidden part of the picture.
            const uchar *src = m_scaled.ptr<uchar>(y - place.y) + 4 * (visible.x - place.x);
            for (int x = 0; x < visible.width; ++x, dst += 4, src += 4) {
                const int alpha = src[3];
                if (alpha == 0)
                    continue;
                for (int c = 0; c < 3; ++c)
                    dst[c] = uchar((src[c] * alpha + dst[c] * (255 - alpha) + 127) / 255);
            }
        }
    }
}
