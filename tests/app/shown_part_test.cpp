// SPDX-License-Identifier: MIT
// What a window that may show only part of its image shows: the first columns, the first or the
// last rows, and nothing cut where the placement shows a side whole.
#include <gtest/gtest.h>

#include <climits>

#include "shown_part.hpp"

namespace {

// Each pixel its row times 16 plus its column, so a part tells where it came from.
cv::Mat numbered(int rows, int cols) {
    cv::Mat image(rows, cols, CV_8UC1);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            image.at<uchar>(y, x) = static_cast<uchar>(16 * y + x);
    return image;
}

TEST(ShownPart, FirstColumnsAndTheFirstOrLastRows) {
    const cv::Mat image = numbered(6, 5);
    const cv::Mat first = shownPart(image, {3, 2}, false);
    ASSERT_EQ(first.size(), cv::Size(3, 2));
    EXPECT_EQ(first.at<uchar>(0, 0), 0);
    EXPECT_EQ(first.at<uchar>(1, 2), 16 + 2);
    const cv::Mat last = shownPart(image, {3, 2}, true);
    ASSERT_EQ(last.size(), cv::Size(3, 2));
    EXPECT_EQ(last.at<uchar>(0, 0), 16 * 4);
    EXPECT_EQ(last.at<uchar>(1, 2), 16 * 5 + 2);
    // Rows alone, as "Original" is cut.
    const cv::Mat rows = shownPart(image, {INT_MAX, 4}, false);
    EXPECT_EQ(rows.size(), cv::Size(5, 4));
    // It all fits: the image itself, not a copy.
    const cv::Mat whole = shownPart(image, {5, 6}, true);
    EXPECT_EQ(whole.data, image.data);
    EXPECT_EQ(whole.size(), image.size());
}

TEST(MostShown, LimitsOnlyTheSidesTheLayoutCuts) {
    EXPECT_EQ(mostShown({960, 720}, {698, 713}), cv::Size(698, 713));
    EXPECT_EQ(mostShown({960, 720}, {960, 713}), cv::Size(INT_MAX, 713));
    EXPECT_EQ(mostShown({960, 720}, {960, 720}), cv::Size(INT_MAX, INT_MAX));
}

}  // namespace
