// SPDX-License-Identifier: MIT
// Deterministic source images for the benchmarks: every contender scales the same samples.
#pragma once

#include <cstdint>
#include <opencv2/core.hpp>

namespace bench {

// A busy pattern, so no contender can profit from flat areas.
inline cv::Mat testImage(int width, int height, int channels) {
    cv::Mat image(height, width, CV_8UC(channels));
    std::uint32_t state = 0x9E3779B9u;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = image.ptr<std::uint8_t>(y);
        for (int x = 0; x < width * channels; ++x) {
            state = state * 1664525u + 1013904223u;
            row[x] = static_cast<std::uint8_t>((x + y) / 3 + (state >> 28));
        }
    }
    return image;
}

}  // namespace bench
