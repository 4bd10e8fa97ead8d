// SPDX-License-Identifier: MIT
// The walk down of the small-target routes (small_plane.hpp): each target row with the source rows
// it is made from, as the plain scaler's walk down gives them.
#pragma once

#include <cstdint>

#include "walk/stepping.hpp"

namespace scaling::detail {

// Calls write(target, upper, lower) for every target row with the source rows it is made from:
// lower is upper where the row does not blend. Rows are walked as they are written, not tabled: a
// table of up to kSmallTargetSamples rows would take 16 KiB of stack, far past what a band may
// take.
template <typename WriteRow>
inline void walkSmallRows(std::uint8_t* target, std::int64_t targetStride,
                          const std::uint8_t* source, std::int64_t sourceStride,
                          std::int32_t sourceHeight, std::int32_t targetHeight,
                          float midpointFraction, WriteRow write) {
    const Stepping rows = steppingOf(sourceHeight, targetHeight, midpointFraction);
    Walk walk;
    for (std::int32_t t = 0; t < targetHeight; ++t, target += targetStride) {
        const bool walked = t < rows.count;
        const std::uint8_t* upper = source + walk.s * sourceStride;
        const std::uint8_t* lower =
            walked && blends(rows, walk, sourceHeight) ? upper + sourceStride : upper;
        if (walked)
            advance(rows, targetHeight, walk);
        write(target, upper, lower);
    }
}

}  // namespace scaling::detail
