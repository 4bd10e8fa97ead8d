// SPDX-License-Identifier: MIT
#include "plane_block.hpp"

#include <limits>

#include "frame_memory.hpp"

namespace {

constexpr std::int64_t planeAlignment = 64;  // the allocator's (frame_memory.cpp)

std::int64_t alignedUp(std::int64_t bytes) {
    return (bytes + planeAlignment - 1) / planeAlignment * planeAlignment;
}

// The plane of this size from byte start of the one-row block on, rows after rows with no gap,
// sharing the block's memory. Set by hand on a copy of the block: colRange and reshape make the
// same image, but took 350 ns for the six planes against 120 (at 1 % of 640 x 480 a third of the
// frame's time).
cv::Mat planeIn(const cv::Mat& block, std::int64_t start, cv::Size size) {
    cv::Mat plane = block;
    plane.flags |= cv::Mat::SUBMATRIX_FLAG;
    plane.rows = size.height;
    plane.cols = size.width;
    plane.step[0] = static_cast<std::size_t>(size.width);
    plane.data += start;
    plane.dataend = plane.data + std::int64_t{size.height} * size.width;
    return plane;
}

}  // namespace

std::uint8_t* makePlanes(cv::Size source, cv::Size target, std::int64_t scratchBytes,
                         cv::Mat (&sourcePlanes)[3], cv::Mat (&targetPlanes)[3]) {
    const std::int64_t sourceSamples = std::int64_t{source.height} * source.width;
    const std::int64_t targetSamples = std::int64_t{target.height} * target.width;
    const std::int64_t sourceSpan = alignedUp(sourceSamples + 2);
    const std::int64_t targetSpan = alignedUp(targetSamples);
    const std::int64_t scratchStart = 3 * (sourceSpan + targetSpan);
    if (scratchStart + scratchBytes > std::numeric_limits<int>::max()) {
        // Planes of this size are not kept in cache: each an image of its own.
        for (int k = 0; k < 3; ++k) {
            sourcePlanes[k].create(source, CV_8UC1);
            targetPlanes[k].create(target, CV_8UC1);
        }
        return nullptr;  // splitRows then moves the samples one by one
    }
    cv::Mat block;
    block.allocator = frameMemory();
    block.create(1, static_cast<int>(scratchStart + scratchBytes), CV_8UC1);
    for (int k = 0; k < 3; ++k) {
        sourcePlanes[k] = planeIn(block, k * sourceSpan + k, source);
        targetPlanes[k] = planeIn(block, 3 * sourceSpan + k * targetSpan, target);
    }
    return block.data + scratchStart;
}
