// SPDX-License-Identifier: MIT
// How tall the bands of target rows a frame is scaled in may be, for their planes to stay in the
// cache; the library cuts them (scaling::bandCountFor, scaling::targetBand).
#pragma once

#include <opencv2/core.hpp>

// Target rows per band, for the planes of a band (the source samples it reads and its target rows,
// three planes each) to stay within about a core's L2 cache; at least 8, at most the target's
// height when that is more. read is the size of the samples the plan reads.
int bandRowsFor(const cv::Size& read, const cv::Size& target);
