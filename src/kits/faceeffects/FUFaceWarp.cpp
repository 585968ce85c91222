#include "kits/faceeffects/FUFaceWarp.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Eye and cheek weights of the four face shapes: 0 "goddess", 1 "celebrity",
// 2 "natural", 3 the default.
struct ShapeWeights
{
    double eye, cheek;
};
constexpr ShapeWeights kShapes[] = {{1.3, 1.2}, {1.1, 1.5}, {0.8, 0.6}, {1.0, 1.0}};

// The strongest warps: an eye grows by up to a quarter at its centre, a cheek
// moves inwards by up to 6 % of the face's width.
constexpr double kMaxEyeGrowth = 0.25;
constexpr double kMaxCheekShift = 0.06;

} // namespace

void FUFaceWarp::apply(cv::Mat &bgra, const std::vector<cv::Rect> &faces, const FUBeautyParams &params)
{
    if (!params.warpsFaces() || faces.empty())
        return;
    const ShapeWeights &shape = kShapes[std::clamp(params.faceShape, 0, 3)];
    // At level 0 every shape weighs like the default; at 0.5 as its table
    // says; at 1 twice as far from the default.
    const double level = 2 * params.faceShapeLevel;
    const double eye = params.eyeEnlarging * (1 + (shape.eye - 1) * level) * kMaxEyeGrowth;
    const double cheek = params.cheekThinning * (1 + (shape.cheek - 1) * level) * kMaxCheekShift;
    const cv::Rect frame(0, 0, bgra.cols, bgra.rows);
    for (const cv::Rect &face : faces) {
        const cv::Rect box = face & frame;
        if (box.width >= 8 && box.height >= 8)
            warpFace(bgra, box, eye, cheek);
    }
}

void FUFaceWarp::warpFace(cv::Mat &bgra, const cv::Rect &box, double eye, double cheek)
{
    if (m_mapSize != box.size() || m_mapEye != eye || m_mapCheek != cheek) {
        buildMaps(box.size(), eye, cheek);
        m_mapSize = box.size();
        m_mapEye = eye;
        m_mapCheek = cheek;
    }
    cv::Mat region = bgra(box);
    region.copyTo(m_source);
    cv::remap(m_source, region, m_mapX, m_mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
}

void FUFaceWarp::buildMaps(cv::Size size, double eye, double cheek)
{
    const int w = size.width, h = size.height;
    m_mapX.create(h, w, CV_32F);
    m_mapY.create(h, w, CV_32F);

    const double eyeY = 0.3 * h;
    const double eyeXs[] = {0.27 * w, 0.73 * w};
    // The eye circles stay inside the box, so their warp ends at its edges.
    const double eyeRadius = std::min({0.18 * w, 0.27 * w, eyeY, double(h) - eyeY});
    const double centreX = 0.5 * w;
    const double shift = cheek * w;

    for (int y = 0; y < h; ++y) {
        float *mapX = m_mapX.ptr<float>(y);
        float *mapY = m_mapY.ptr<float>(y);
        // Cheeks: the lower half of the face, strongest at three quarters down.
        const double t = (y - 0.45 * h) / (0.55 * h);
        const double cheekWeight = t > 0 ? std::sin(std::numbers::pi * std::min(t, 1.0)) : 0;
        for (int x = 0; x < w; ++x) {
            double sx = x, sy = y;
            for (double eyeX : eyeXs) {
                const double dx = x - eyeX, dy = y - eyeY;
                const double d2 = (dx * dx + dy * dy) / (eyeRadius * eyeRadius);
                if (d2 < 1) {
                    // Sampling closer to the centre makes the eye look larger.
                    const double pull = eye * (1 - d2);
                    sx = eyeX + dx * (1 - pull);
                    sy = eyeY + dy * (1 - pull);
                }
            }
            if (cheekWeight > 0) {
                // Sampling further out moves the cheek towards the middle;
                // nothing moves at the middle line or at the box's sides.
                const double u = (x - centreX) / centreX;
                sx += (u < 0 ? -1 : 1) * shift * cheekWeight * std::sin(std::numbers::pi * std::abs(u));
            }
            mapX[x] = float(sx);
            mapY[x] = float(sy);
        }
    }
}
