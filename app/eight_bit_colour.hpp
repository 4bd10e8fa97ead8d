// SPDX-License-Identifier: MIT
// Frames of any depth and channel count as the 8-bit, 3-channel images the pipeline scales.
#pragma once

#include <opencv2/core.hpp>

// The frame itself when it is 8-bit, 3-channel; otherwise converted, made into that image and
// returned. Integer depths keep their high byte (signed ones moved up by half their range),
// floating-point images are taken to hold 0..1, a grey channel is repeated and channels past the
// third are dropped.
const cv::Mat& asEightBitColour(const cv::Mat& frame, cv::Mat& converted);
