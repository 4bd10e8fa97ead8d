// SPDX-License-Identifier: MIT
#include "pixel_planes.hpp"

#include <climits>
#include <cstdint>

#include <opencv2/core/hal/hal.hpp>

namespace {

constexpr int mostChannels = 4;

// Whether the images' rows lie end to end and all of their samples fit one call's int length, so
// that one call moves every row.
bool movesAtOnce(const cv::Mat& pixels, const cv::Mat* planes, int channels) {
    if (std::int64_t{pixels.rows} * pixels.cols * channels > INT_MAX || !pixels.isContinuous()) {
        return false;
    }
    for (int k = 0; k < channels; ++k) {
        if (!planes[k].isContinuous()) {
            return false;
        }
    }
    return true;
}

}  // namespace

void splitPixels(const cv::Mat& pixels, cv::Mat* planes) {
    const int channels = pixels.channels();
    CV_Assert(pixels.depth() == CV_8U && channels >= 1 && channels <= mostChannels);
    uchar* into[mostChannels];
    if (movesAtOnce(pixels, planes, channels)) {
        for (int k = 0; k < channels; ++k)
            into[k] = planes[k].data;
        cv::hal::split8u(pixels.data, into, pixels.rows * pixels.cols, channels);
        return;
    }
    for (int y = 0; y < pixels.rows; ++y) {
        for (int k = 0; k < channels; ++k)
            into[k] = planes[k].ptr(y);
        cv::hal::split8u(pixels.ptr(y), into, pixels.cols, channels);
    }
}

void mergePixels(const cv::Mat* planes, cv::Mat& pixels) {
    CV_Assert(pixels.type() == CV_8UC3);
    const uchar* from[3];
    if (movesAtOnce(pixels, planes, 3)) {
        for (int k = 0; k < 3; ++k)
            from[k] = planes[k].data;
        cv::hal::merge8u(from, pixels.data, pixels.rows * pixels.cols, 3);
        return;
    }
    for (int y = 0; y < pixels.rows; ++y) {
        for (int k = 0; k < 3; ++k)
            from[k] = planes[k].ptr(y);
        cv::hal::merge8u(from, pixels.ptr(y), pixels.cols, 3);
    }
}
