// SPDX-License-Identifier: MIT
// The column map applied one sample at a time: portable, and the fallback on any processor.
#include "copy_samples.hpp"
#include "kernel_loop.hpp"
#include "row_kernels.hpp"
#include "sample_words.hpp"

namespace scaling::detail {

namespace {

// Whole rows (the vector kernels' rows too, where a reduction goes past their windows): eight
// samples to a store.
void resamplePerSample(std::uint8_t* target, const std::uint8_t* row, const ColumnMap& map) {
    writeSamples(target, 0, map.length,
                 [&](std::int64_t i) { return resampledSample(row, map.offset, map.blend, i); });
}

void resampleBlendingPerSample(std::uint8_t* target, const std::uint8_t* row, const ColumnMap& map,
                               const std::uint8_t* upper, std::uint8_t* blended) {
    resamplePerSample(target, row, map);
    averageSamplesFrom(blended, upper, target, 0, map.length);
}

void decimatePerSample(std::uint8_t* target, const std::uint8_t* row, std::int64_t stride,
                       std::int64_t channels, std::int64_t length) {
    decimateSamples<false>(target, row, stride, channels, 0, length, nullptr, nullptr);
}

void decimateBlendingPerSample(std::uint8_t* target, const std::uint8_t* row, std::int64_t stride,
                               std::int64_t channels, std::int64_t length,
                               const std::uint8_t* upper, std::uint8_t* blended) {
    decimateSamples<true>(target, row, stride, channels, 0, length, upper, blended);
}

void doubleRowPerSample(std::uint8_t* target, const std::uint8_t* row, std::int64_t sourcePixels,
                        std::int64_t channels) {
    doubleSamples<false>(target, row, 0, sourcePixels, channels, nullptr, nullptr);
}

void doubleRowBlendingPerSample(std::uint8_t* target, const std::uint8_t* row,
                                std::int64_t sourcePixels, std::int64_t channels,
                                const std::uint8_t* upper, std::uint8_t* blended) {
    doubleSamples<true>(target, row, 0, sourcePixels, channels, upper, blended);
}

void averagePerSample(std::uint8_t* target, const std::uint8_t* a, const std::uint8_t* b,
                      std::int64_t length) {
    averageSamplesFrom(target, a, b, 0, length);
}

}  // namespace

const RowKernels& perSampleKernels() {
    static const RowKernels kernels{{16, 1, 16, false},
                                    false,
                                    &resamplePerSample,
                                    &resampleBlendingPerSample,
                                    &decimatePerSample,
                                    &decimateBlendingPerSample,
                                    &doubleRowPerSample,
                                    &doubleRowBlendingPerSample,
                                    nullptr,
                                    &averagePerSample,
                                    &copySamplesPortable};
    return kernels;
}

}  // namespace scaling::detail
