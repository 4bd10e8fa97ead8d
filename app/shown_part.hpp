// SPDX-License-Identifier: MIT
// The part of an image a window shows where the placement lets it show only so much of it.
#pragma once

#include <opencv2/core.hpp>

// The most of an image of size image a window may show, given the part shown of it the
// placement allows: no limit on a side it allows whole, so that an image larger than the one
// placed for, shown before the windows are placed for it, is not cut.
cv::Size mostShown(cv::Size image, cv::Size shown);

// Of image, the part a window that may show most of it shows: the first columns, and the first
// rows or the last; image itself where it all fits. The part shares image's pixels.
cv::Mat shownPart(const cv::Mat& image, cv::Size most, bool lastRows);
