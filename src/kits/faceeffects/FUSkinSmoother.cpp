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

    cv::cvtColor(bgra, m_bgr, cv::COLOR_BGRA2BGR);
    cv::cvtColor(m_bgr, m_grey, cv::COLOR_BGR2GRAY);
    m_grey.convertTo(m_luma, CV_32F, 1.0 / 255.0);

    // The filter's coefficients vary slowly, so they are worked out on a
    // picture of half the size (a quarter of the work) and scaled back up.
    // The radius follows the frame size, so a level looks alike at 320 × 240
    // and at 640 × 480.
    const int shortSide = std::min(bgra.cols, bgra.rows);
    const int shrink = shortSide >= 240 ? 2 : 1;
    const int scale = std::max(1, int(std::lround(shortSide / 240.0)));
    const int radius = std::max(1, (1 + blurLevel / 2) * scale / shrink);
    const cv::Size window(2 * radius + 1, 2 * radius + 1);
    const double eps = 0.0008 * blurLevel;
    if (shrink > 1)
        cv::resize(m_luma, m_small, cv::Size(), 1.0 / shrink, 1.0 / shrink, cv::INTER_AREA);
    else
        m_luma.copyTo(m_small);

    // Guided filter: q = mean(a) × I + mean(b) with a = var / (var + eps) and
    // b = (1 − a) × mean(I) in each window.
    cv::boxFilter(m_small, m_mean, CV_32F, window, cv::Point(-1, -1), true, cv::BORDER_REFLECT);
    cv::multiply(m_small, m_small, m_meanSq);
    cv::boxFilter(m_meanSq, m_meanSq, CV_32F, window, cv::Point(-1, -1), true, cv::BORDER_REFLECT);
    cv::multiply(m_mean, m_mean, m_a);
    cv::subtract(m_meanSq, m_a, m_a); // variance
    cv::add(m_a, cv::Scalar::all(eps), m_b);
    cv::divide(m_a, m_b, m_a);
    cv::multiply(m_a, m_mean, m_b);
    cv::subtract(m_mean, m_b, m_b);
    cv::boxFilter(m_a, m_a, CV_32F, window, cv::Point(-1, -1), true, cv::BORDER_REFLECT);
    cv::boxFilter(m_b, m_b, CV_32F, window, cv::Point(-1, -1), true, cv::BORDER_REFLECT);
    if (shrink > 1) {
        cv::resize(m_a, m_a, m_luma.size(), 0, 0, cv::INTER_LINEAR);
        cv::resize(m_b, m_b, m_luma.size(), 0, 0, cv::INTER_LINEAR);
    }

    // Brightness change: (mean(a) × I + mean(b) − I) × strength × mask, in
    // 8-bit steps, added to every colour channel with saturation.
    cv::multiply(m_a, m_luma, m_delta);
    cv::add(m_delta, m_b, m_delta);
    cv::subtract(m_delta, m_luma, m_delta);
    const double strength = blurLevel / 6.0 * 255.0;
    if (skinDetect) {
        skinMask(m_bgr, m_mask);
        cv::multiply(m_delta, m_mask, m_delta, strength);
    } else {
        m_delta *= strength;
    }
    m_delta.convertTo(m_delta16, CV_16S);
    cv::Mat planes[] = {m_delta16, m_delta16, m_delta16};
    cv::merge(planes, 3, m_delta3);
    cv::add(m_bgr, m_delta3, m_bgr, cv::noArray(), CV_8U);

    // Back into the frame's colour channels; its alpha stays as it was.
    const int fromTo[] = {0, 0, 1, 1, 2, 2};
    cv::mixChannels(&m_bgr, 1, &bgra, 1, fromTo, 3);
}
