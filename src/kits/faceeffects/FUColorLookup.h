#pragma once

#include "kits/faceeffects/FUBeautyParams.h"

#include <opencv2/core.hpp>

// The colour grading of a beauty item as one 256-entry table per channel:
// whitening ("color_level"), ruddiness ("red_level") and the colour filter
// ("filter_name" at "filter_level"), applied to a BGRA frame in one pass.
namespace FUColorLookup {

// The filters this kit knows; "origin" leaves colours as they are. An unknown
// name grades like "origin".
bool isKnownFilter(const QString &name);

// A 1 × 256 BGRA table (alpha passes through).
cv::Mat table(const FUBeautyParams &params);

// Whether the table changes nothing, so the pass can be skipped.
bool isIdentity(const cv::Mat &table);

// Applies the table to a BGRA frame in place.
void apply(cv::Mat &bgra, const cv::Mat &table);

} // namespace FUColorLookup
