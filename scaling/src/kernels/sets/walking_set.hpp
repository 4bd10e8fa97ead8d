// SPDX-License-Identifier: MIT
// The walking set as a template on the sample type (8 or 16 bits), instantiated once per width
// in a file of its own (kernels_walking.cpp, kernels_walking16.cpp), as the per-sample set is
// (per_sample_set.hpp). Internal linkage.
#pragma once

#include <cstring>

#include "kernels/row_kernels.hpp"
#include "walk/sample_mean.hpp"
#include "walk/samples_at.hpp"
#include "walk/stepping.hpp"

namespace scaling::detail {

namespace {

// The map's lengths are in samples, its stepping in pixels.
template <typename Sample>
void resampleWalking(std::uint8_t* target, const std::uint8_t* row, const ColumnMap& map) {
    Sample* out = samplesAt<Sample>(target);
    walkPixels(map.stepping, samplesAt<Sample>(row), map.sourceLength / map.channels,
               map.length / map.channels, map.channels,
               [out](std::int64_t i, Sample sample) { out[i] = sample; });
}

template <typename Sample>
void resampleBlendingWalking(std::uint8_t* target, const std::uint8_t* row, const ColumnMap& map,
                             const std::uint8_t* upper, std::uint8_t* blended) {
    Sample* out = samplesAt<Sample>(target);
    const Sample* above = samplesAt<Sample>(upper);
    Sample* mixed = samplesAt<Sample>(blended);
    walkPixels(map.stepping, samplesAt<Sample>(row), map.sourceLength / map.channels,
               map.length / map.channels, map.channels, [&](std::int64_t i, Sample sample) {
                   const Sample upperSample = above[i];  // read first: blended may be upper
                   out[i] = sample;
                   mixed[i] = meanAs<Sample>(upperSample, sample);
               });
}

template <typename Sample>
void averageWalking(std::uint8_t* target, const std::uint8_t* a, const std::uint8_t* b,
                    std::int64_t length) {
    Sample* out = samplesAt<Sample>(target);
    const Sample* upper = samplesAt<Sample>(a);
    const Sample* lower = samplesAt<Sample>(b);
    for (std::int64_t i = 0; i < length; ++i) {
        out[i] = meanAs<Sample>(upper[i], lower[i]);
    }
}

template <typename Sample>
void copyWalking(std::uint8_t* target, const std::uint8_t* source, std::int64_t count) {
    std::memcpy(target, source, static_cast<std::size_t>(count) * sizeof(Sample));
}

// The set for samples of one type.
template <typename Sample>
const RowKernels& walkingKernelsOf() {
    // No column map, so its shape is never used; no decimating, doubling or one-pass averaging
    // form: those rows are walked as any other.
    static const RowKernels kernels{
        .shape = {16, 1, 16, false},
        .usesMasks = false,
        .map = {.resample = &resampleWalking<Sample>,
                .resampleBlending = &resampleBlendingWalking<Sample>},
        .averaged = kAbsent,
        .periodic = kAbsent,
        .decimation = kAbsent,
        .doubling = kAbsent,
        .gathering = kAbsent,
        .pixelMap = kAbsent,
        .rows = {.average = &averageWalking<Sample>, .copy = &copyWalking<Sample>},
        .heightOnly = kAbsent,
        .perSample = sizeof(Sample) == 1 ? &walkingKernels : &walkingKernels16,
        .walksAcross = true,
        .sixteenBit = &walkingKernels16};
    return kernels;
}

}  // namespace
}  // namespace scaling::detail
