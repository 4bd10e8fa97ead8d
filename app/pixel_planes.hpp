// SPDX-License-Identifier: MIT
// Interleaved pixels to planes and back, by OpenCV's own loops for it (cv::hal's split8u and
// merge8u, the vectors cv::split and cv::merge run), called on rows rather than images: around
// those loops cv::split and cv::merge build and check image headers on every call, which for the
// one or two rows of 1366 pixels a far reduction's runs hold took as long as the move itself.
#pragma once

#include <opencv2/core.hpp>

// Channels 0 .. channels - 1 of the rows of pixels (an 8-bit image of that many channels) into
// planes[0 .. channels - 1], 8-bit images of the same size.
void splitPixels(const cv::Mat& pixels, cv::Mat* planes);

// planes[0 .. 2], 8-bit images of pixels' size, into the rows of pixels, an 8-bit, 3-channel image.
void mergePixels(const cv::Mat* planes, cv::Mat& pixels);
