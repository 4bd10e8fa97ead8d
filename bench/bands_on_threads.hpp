// SPDX-License-Identifier: MIT
// Target rows cut into bands and made on OpenCV's pool, as a program using the band form would:
// each thread takes the next band not yet taken until none is left, so a thread the machine holds
// back does not hold up the others.
#pragma once

#include <opencv2/core.hpp>

#include <algorithm>
#include <atomic>

namespace bench {

// Calls scaleBand(firstRow, rowCount) for every band of bandRows of targetRows, on threads threads.
template <typename ScaleBand>
void forEachBandOnThreads(int targetRows, int bandRows, int threads, ScaleBand scaleBand) {
    const int bands = (targetRows + bandRows - 1) / bandRows;
    std::atomic<int> nextBand{0};
    cv::parallel_for_(
        cv::Range(0, threads),
        [&](const cv::Range&) {
            for (int band = nextBand++; band < bands; band = nextBand++) {
                const int first = band * bandRows;
                scaleBand(first, std::min(bandRows, targetRows - first));
            }
        },
        threads);
}

}  // namespace bench
