// SPDX-License-Identifier: MIT
// The size a frame is scaled to.
#pragma once

#include <opencv2/core.hpp>

// The frame size times scalePercent / 100, truncated, with the width brought to a multiple of 4
// by its remainder (1 and 2 round down, 3 rounds up); the height is not aligned. A side below 0
// comes out as 0, one past the largest int as the largest int (the width as the largest multiple
// of 4).
cv::Size computeTargetSize(int width, int height, int scalePercent);
