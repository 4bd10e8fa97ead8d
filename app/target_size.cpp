// SPDX-License-Identifier: MIT
#include "target_size.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

std::int64_t alignWidth(std::int64_t width) {
    switch (width % 4) {
        case 1:
            return width - 1;
        case 2:
            return width - 2;
        case 3:
            return width + 1;
        default:
            return width;
    }
}

// A side brought into 0 .. largest: only absurd percentages take a product outside it.
int clampSide(std::int64_t side, std::int64_t largest) {
    return static_cast<int>(std::clamp<std::int64_t>(side, 0, largest));
}

}  // namespace

// 32-bit products stay exact for every frame OpenCV can hold; the 64-bit arithmetic only keeps
// absurd arguments from overflowing. The width is aligned before it is clamped, to the largest
// multiple of 4, so it stays a multiple of 4; the height is not aligned.
cv::Size computeTargetSize(int width, int height, int scalePercent) {
    constexpr std::int64_t largest = std::numeric_limits<int>::max();
    const std::int64_t targetWidth = std::int64_t{width} * scalePercent / 100;
    const std::int64_t targetHeight = std::int64_t{height} * scalePercent / 100;
    return {clampSide(alignWidth(std::max<std::int64_t>(targetWidth, 0)), largest / 4 * 4),
            clampSide(targetHeight, largest)};
}
