// SPDX-License-Identifier: MIT
// The walking kernels: each row stepped sample by sample as it is resampled, with no column map,
// so a plan with them needs no memory beyond itself. The plain variant's plans use them, every
// plan's rows past 2^31 - 1 samples (which the map's 32-bit offsets cannot hold), and the public
// scalePlane's stack plan of any variant when the memory for a column map cannot be had. No
// vector code: a build with the plain scaler alone compiles this set and no other.
#include <cstring>

#include "kernels/row_kernels.hpp"
#include "walk/sample_mean.hpp"
#include "walk/stepping.hpp"

namespace scaling::detail {

namespace {

// The map's lengths are in samples, its stepping in pixels.
void resampleWalking(std::uint8_t* target, const std::uint8_t* row, const ColumnMap& map) {
    walkPixels(map.stepping, row, map.sourceLength / map.channels, map.length / map.channels,
               map.channels, [target](std::int64_t i, std::uint8_t sample) { target[i] = sample; });
}

void resampleBlendingWalking(std::uint8_t* target, const std::uint8_t* row, const ColumnMap& map,
                             const std::uint8_t* upper, std::uint8_t* blended) {
    walkPixels(map.stepping, row, map.sourceLength / map.channels, map.length / map.channels,
               map.channels, [&](std::int64_t i, std::uint8_t sample) {
                   const std::uint8_t upperSample = upper[i];  // read first: blended may be upper
                   target[i] = sample;
                   blended[i] = meanOf(upperSample, sample);
               });
}

void averageWalking(std::uint8_t* target, const std::uint8_t* a, const std::uint8_t* b,
                    std::int64_t length) {
    for (std::int64_t i = 0; i < length; ++i) {
        target[i] = meanOf(a[i], b[i]);
    }
}

void copyWalking(std::uint8_t* target, const std::uint8_t* source, std::int64_t count) {
    std::memcpy(target, source, static_cast<std::size_t>(count));
}

}  // namespace

const RowKernels& walkingKernels() {
    // No column map, so its shape is never used; no decimating, doubling or one-pass averaging
    // form: those rows are walked as any other.
    static const RowKernels kernels{
        .shape = {16, 1, 16, false},
        .usesMasks = false,
        .map = {.resample = &resampleWalking, .resampleBlending = &resampleBlendingWalking},
        .averaged = kAbsent,
        .periodic = kAbsent,
        .decimation = kAbsent,
        .doubling = kAbsent,
        .gathering = kAbsent,
        .rows = {.average = &averageWalking, .copy = &copyWalking},
        .heightOnly = kAbsent,
        .perSample = &walkingKernels,
        .walksAcross = true};
    return kernels;
}

}  // namespace scaling::detail
