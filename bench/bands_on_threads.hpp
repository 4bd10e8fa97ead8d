// SPDX-License-Identifier: MIT
// Target rows cut into bands and made on OpenCV's pool, as a program using the band form would:
// each thread takes the next band not yet taken until none is left, so a thread the machine holds
// back does not hold up the others.
#pragma once

#include <opencv2/core.hpp>

#include <atomic>
#include <cstdint>

#include "scaling/plan.hpp"

namespace bench {

// Calls scaleBand(firstRow, rowCount) for every band of the library's cut of targetRows into
// bands of at most bandRows rows (scaling::bandCountFor, scaling::targetBand), on threads threads.
template <typename ScaleBand>
void forEachBandOnThreads(int targetRows, int bandRows, int threads, ScaleBand scaleBand) {
    const std::int32_t bands = scaling::bandCountFor(targetRows, bandRows);
    std::atomic<std::int32_t> nextBand{0};
    cv::parallel_for_(
        cv::Range(0, threads),
        [&](const cv::Range&) {
            for (std::int32_t band = nextBand++; band < bands; band = nextBand++) {
                const scaling::TargetRows rows = scaling::targetBand(targetRows, bands, band);
                scaleBand(rows.first, rows.count);
            }
        },
        threads);
}

}  // namespace bench
