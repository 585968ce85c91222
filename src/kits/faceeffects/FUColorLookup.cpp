/*
 * Builds a beauty item's colour grading as one 256-entry lookup table and applies it to BGRA
 * frames. Each input level is first whitened, then shifted by ruddiness on green and red, then
 * passed through the named filter's per-channel tone curve and contrast. The graded value is
 * finally blended back towards the ungraded one by the filter level. The table's alpha entries map
 * each value to itself, so a single cv::LUT pass grades colour and leaves alpha untouched.
 * isIdentity lets the caller skip that pass when the table changes nothing.
 */
#include "kits/faceeffects/FUColorLookup.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

// A filter's tone curve per channel: out = lift + gain × in^gamma (in and out
// in 0..1), then a contrast around the middle grey.
struct ChannelCurve
{
    // These defaults make the curve the identity, which is what the empty braces of "origin" give.
    double gamma = 1, lift = 0, gain = 1;
};

struct FilterCurves
{
    const char *name;
    ChannelCurve blue, green, red;
    double contrast = 1;
};

// clang-format off
const FilterCurves kFilters[] = {
    {"origin",    {},                 {},                 {},                 1.00},
    {"delta",     {0.95, 0.04, 0.96}, {1.00, 0.00, 1.00}, {1.05, 0.00, 0.98}, 1.08},
    {"electric",  {0.85, 0.03, 1.00}, {0.95, 0.00, 1.02}, {1.10, 0.00, 0.95}, 1.15},
    {"slowlived", {1.05, 0.05, 0.90}, {1.00, 0.03, 0.95}, {0.95, 0.04, 0.96}, 0.92},
    {"tokyo",     {0.90, 0.06, 0.94}, {0.95, 0.02, 0.98}, {1.05, 0.00, 0.96}, 0.95},
    {"warm",      {1.10, 0.00, 0.92}, {0.98, 0.01, 1.00}, {0.88, 0.02, 1.00}, 1.02},
    {"ziran",     {0.98, 0.00, 1.00}, {0.96, 0.00, 1.00}, {0.94, 0.00, 1.00}, 1.00},
    {"danya",     {0.95, 0.03, 0.97}, {0.95, 0.03, 0.97}, {0.97, 0.03, 0.97}, 0.94},
    {"fennen",    {0.94, 0.02, 1.00}, {0.98, 0.00, 0.98}, {0.88, 0.02, 1.00}, 1.00},
    {"qingxin",   {0.88, 0.02, 1.00}, {0.92, 0.01, 1.00}, {1.00, 0.00, 0.98}, 1.02},
    {"hongrun",   {1.00, 0.00, 0.98}, {0.98, 0.00, 0.99}, {0.86, 0.03, 1.00}, 1.03},
};
// clang-format on

const FilterCurves *findFilter(const QString &name)
{
    for (const FilterCurves &filter : kFilters) {
        if (name == QLatin1String(filter.name))
            return &filter;
    }
    // A null result makes table() fall back to the first entry.
    return nullptr;
}

double curve(const ChannelCurve &c, double contrast, double v)
{
    const double toned = c.lift + c.gain * std::pow(v, c.gamma);
    // Contrast above 1 pushes values away from 0.5, so the result can leave 0..1; it is clamped
    // only when stored as a byte.
    return (toned - 0.5) * contrast + 0.5;
}

// Brightens the middle tones more than the ends: a logarithmic curve whose
// strength rises with the level; level 0 is the identity.
double whiten(double v, double level)
{
    const double beta = 1 + 4 * level;
    if (beta <= 1)
        return v;
    // Example: level 0.5 gives beta 3, and v = 0.5 maps to log 2 / log 3, about 0.63, while v = 0
    // and v = 1 stay fixed.
    return std::log(v * (beta - 1) + 1) / std::log(beta);
}

} // namespace

namespace FUColorLookup {

bool isKnownFilter(const QString &name)
{
    return findFilter(name) != nullptr;
}

cv::Mat table(const FUBeautyParams &params)
{
    const FilterCurves *filter = findFilter(params.filterName);
    if (!filter)
        filter = &kFilters[0];
    cv::Mat lut(1, 256, CV_8UC4);
    for (int i = 0; i < 256; ++i) {
        const double v = whiten(i / 255.0, params.colorLevel);
        // Ruddiness lifts red and lowers green a little in the middle tones.
        const double bump = std::sin(std::numbers::pi * v) * params.redLevel;
        const std::array<double, 3> base = {v, v - 0.04 * bump, v + 0.16 * bump};
        const std::array<const ChannelCurve *, 3> curves = {&filter->blue, &filter->green, &filter->red};
        cv::Vec4b &entry = lut.at<cv::Vec4b>(0, i);
        for (int c = 0; c < 3; ++c) {
            const double in = std::clamp(base[c], 0.0, 1.0);
            const double graded = curve(*curves[c], filter->contrast, in);
            // Filter level 0 keeps the ungraded value and level 1 takes the full curve.
            const double out = in + params.filterLevel * (graded - in);
            entry[c] = cv::saturate_cast<uchar>(out * 255.0);
        }
        // Alpha passes through unchanged.
        entry[3] = uchar(i);
    }
    return lut;
}

bool isIdentity(const cv::Mat &table)
{
    for (int i = 0; i < 256; ++i) {
        const cv::Vec4b &entry = table.at<cv::Vec4b>(0, i);
        // Alpha is not checked because table() always writes it as the identity. With the default
        // parameters every colour entry comes back as i.
        if (entry[0] != i || entry[1] != i || entry[2] != i)
            return false;
    }
    return true;
}

void apply(cv::Mat &bgra, const cv::Mat &table)
{
    cv::LUT(bgra, table, bgra);
}

} // namespace FUColorLookup
