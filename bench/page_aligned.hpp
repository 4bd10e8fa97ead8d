// SPDX-License-Identifier: MIT
// Planes and images that start on a page, so that every contender sees the same placement of
// target against source (0 modulo 4096), where the heap would give each its own; the placement
// sweep sets others on purpose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <opencv2/core.hpp>

namespace bench {

constexpr int kPage = 4096;

// A plane of size starting on a page, in memory that block owns.
inline cv::Mat pageAlignedPlane(cv::Size size, cv::Mat& block) {
    block.create(1, size.area() + kPage, CV_8UC1);
    const auto address = reinterpret_cast<std::uintptr_t>(block.data);
    const auto skip = static_cast<std::size_t>((kPage - address % kPage) % kPage);
    return cv::Mat(size, CV_8UC1, block.data + skip);
}

// An image of size and channels whose rows are stride bytes apart (at least width * channels),
// starting on a page, in memory that block owns.
inline cv::Mat pageAlignedImage(cv::Size size, int channels, std::size_t stride, cv::Mat& block) {
    block.create(1, static_cast<int>(stride * static_cast<std::size_t>(size.height)) + kPage,
                 CV_8UC1);
    const auto address = reinterpret_cast<std::uintptr_t>(block.data);
    const auto skip = static_cast<std::size_t>((kPage - address % kPage) % kPage);
    return cv::Mat(size, CV_8UC(channels), block.data + skip, stride);
}

}  // namespace bench
