// SPDX-License-Identifier: MIT
#include "shown_part.hpp"

#include <algorithm>
#include <climits>

cv::Size mostShown(cv::Size image, cv::Size shown) {
    return {shown.width < image.width ? shown.width : INT_MAX,
            shown.height < image.height ? shown.height : INT_MAX};
}

cv::Mat shownPart(const cv::Mat& image, cv::Size most, bool lastRows) {
    const int width = std::min(image.cols, most.width), height = std::min(image.rows, most.height);
    if (width == image.cols && height == image.rows)
        return image;
    return image(cv::Rect(0, lastRows ? image.rows - height : 0, width, height));
}
