// SPDX-License-Identifier: MIT
// Target sizes: the truncated product, the width brought to a multiple of 4, and the zero cases.
#include <gtest/gtest.h>

#include "frame_pipeline.hpp"

namespace {

struct SizeCase {
    int width, height, percent;
    int targetWidth, targetHeight;
};

TEST(ComputeTargetSize, WorkedSizesAndZeroSides) {
    const SizeCase cases[] = {
        {320, 240, 150, 480, 360},
        {320, 240, 33, 104, 79},    // 105: remainder 1 goes down
        {320, 240, 101, 324, 242},  // 323: remainder 3 goes up
        {320, 240, 102, 324, 244},  // 326: remainder 2 goes down
        {320, 240, 1, 4, 2},        // 3 goes up
        {322, 240, 100, 320, 240},
        {176, 144, 50, 88, 72},
        {320, 240, 500, 1600, 1200},
        {320, 240, 0, 0, 0},
        {100, 100, 1, 0, 1},  // width 1 goes down to 0
        {100, 100, 2, 0, 2},  // width 2 goes down to 0
        {300, 40, 1, 4, 0},   // width 3 goes up; the height truncates to 0
        {0, 0, 150, 0, 0},
        {320, 240, -10, 0, 0},
        // Only the width is held to a multiple of 4 at the top of the int range.
        {4, 2147483647, 100, 4, 2147483647},
        {4, 2147483647, 500, 20, 2147483647},
        {2147483647, 4, 100, 2147483644, 4},
    };
    for (const SizeCase& c : cases) {
        const cv::Size size = computeTargetSize(c.width, c.height, c.percent);
        EXPECT_EQ(size, cv::Size(c.targetWidth, c.targetHeight))
            << c.width << "x" << c.height << " at " << c.percent;
    }
}

}  // namespace
