// SPDX-License-Identifier: MIT
// The bands of target rows a frame is scaled in, sized for their planes to stay in the cache.
#pragma once

#include <algorithm>
#include <cstdint>

#include <opencv2/core.hpp>

// Target rows per band, for the planes of a band (the source samples it reads and its target rows,
// three planes each) to stay within about a core's L2 cache; at least 8, at most the target's
// height when that is more. read is the size of the samples the plan reads.
int bandRowsFor(const cv::Size& read, const cv::Size& target);

// Calls visit(firstRow, rowCount) for the bands of bandRows rows (the last one shorter) that cut
// height rows, in order. Counted in 64 bits, so the last band may end at the largest int.
template <typename Visit>
void forEachBand(int height, int bandRows, Visit visit) {
    for (std::int64_t first = 0; first < height; first += bandRows) {
        visit(static_cast<int>(first),
              static_cast<int>(std::min<std::int64_t>(bandRows, height - first)));
    }
}
