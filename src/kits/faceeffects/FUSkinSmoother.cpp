#include "kits/faceeffects/FUSkinSmoother.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

void FUSkinSmoother::skinMask(const cv::Mat &bgr, cv::Mat &mask)
{
    cv::Mat ycrcb, inside;
    cv::cvtColor(bgr, ycrcb, cv::COLOR_BGR2YCrCb);
    cv::inRange(ycrcb, cv::Scalar(0, 133, 77), cv::Scalar(255, 173, 127), inside);
    const double feather = std::max(1.0, std::min(bgr.cols, bgr.rows) / 120.0);
    inside.convertTo(mask, CV_32F, 1.0 / 255.0);
    cv::GaussianBlur(mask, mask, cv::Size(), feather);
}

void FUSkinSmoother::apply(cv::Mat &bgra, int blurLevel, bool skinDetect)
{
    blurLevel = std::clamp(blurLevel, 0, 6);
    if (blurLevel == 0)
        return;

    // The radius follows the frame size, so a level looks alike at 320 × 240
    // and at 640 × 480.
    const int scale = std::max(1, int(std::lround(std::min(bgra.cols, bgra.rows) / 240.0)));
    const int radius = (1 + blurLevel / 2) * scale;
    const cv::Size window(2 * radius + 1, 2 * radius + 1);
    const double eps = 0.0008 * blurLevel;

    cv::cvtColor(bgra, m_bgr, cv::COLOR_BGRA2BGR);
    m_bgr.convertTo(m_image, CV_32FC3, 1.0 / 255.0);

    // Guided filter, the image as its own guide: q = mean(a) × I + mean(b)
    // with a = var / (var + eps) and b = (1 − a) × mean(I) in each window.
    cv::boxFilter(m_image, m_mean, CV_32F, window, cv::Point(-1, -1), true, cv::BORDER_REFLECT);
    cv::multiply(m_image, m_image, m_meanSq);
    cv::boxFilter(m_meanSq, m_meanSq, CV_32F, window, cv::Point(-1, -1), true, cv::BORDER_REFLECT);
    cv::multiply(m_mean, m_mean, m_a);
    cv::subtract(m_meanSq, m_a, m_a); // variance
    cv::add(m_a, cv::Scalar::all(eps), m_b);
    cv::divide(m_a, m_b, m_a);
    cv::multiply(m_a, m_mean, m_b);
    cv::subtract(m_mean, m_b, m_b);
    cv::boxFilter(m_a, m_a, CV_32F, window, cv::Point(-1, -1), true, cv::BORDER_REFLECT);
    cv::boxFilter(m_b, m_b, CV_32F, window, cv::Point(-1, -1), true, cv::BORDER_REFLECT);
    cv::multiply(m_a, m_image, m_smooth);
    cv::add(m_smooth, m_b, m_smooth);

    // Blend: image + strength × mask × (smooth − image).
    const double strength = blurLevel / 6.0;
    cv::subtract(m_smooth, m_image, m_smooth);
    if (skinDetect) {
        skinMask(m_bgr, m_mask);
        cv::Mat planes[] = {m_mask, m_mask, m_mask};
        cv::merge(planes, 3, m_mask3);
        cv::multiply(m_smooth, m_mask3, m_smooth, strength);
    } else {
        m_smooth *= strength;
    }
    cv::add(m_image, m_smooth, m_image);
    m_image.convertTo(m_bgr, CV_8UC3, 255.0);

    // Back into the frame's colour channels; its alpha stays as it was.
    const int fromTo[] = {0, 0, 1, 1, 2, 2};
    cv::mixChannels(&m_bgr, 1, &bgra, 1, fromTo, 3);
}
