// SPDX-License-Identifier: MIT
// The column map applied one sample at a time: portable, and the fallback on any processor.
#include <cstring>

#include "kernels/forms/per_sample.hpp"
#include "kernels/forms/write_samples.hpp"
#include "kernels/row_kernels.hpp"
#include "kernels/sets/copy_samples.hpp"
#include "walk/sample_mean.hpp"

namespace scaling::detail {

namespace {

// The truncating mean of each byte of a and b: the bits both hold, plus half the bits only one
// holds, with no carry across bytes.
template <typename Word>
inline Word averageBytes(Word a, Word b) {
    return static_cast<Word>((a & b) + (((a ^ b) >> 1) & static_cast<Word>(0x7F7F7F7Fu)));
}

// Pixels of 2 or 4 channels, a pixel at a time: the map's offset and blend of its first channel
// hold for all of them, so one load takes the pixel and one its neighbour.
template <typename Word>
void resamplePixelWords(std::uint8_t* target, const std::uint8_t* row, const ColumnMap& map) {
    constexpr std::int64_t kChannels = sizeof(Word);
    const std::int64_t pixels = map.length / kChannels;
    for (std::int64_t t = 0; t < pixels; ++t) {
        const std::uint8_t* pixel = row + map.offset[t * kChannels];
        Word here;
        Word next;
        std::memcpy(&here, pixel, sizeof here);
        std::memcpy(&next, pixel + map.blend[t * kChannels], sizeof next);
        const Word made = averageBytes(here, next);
        std::memcpy(target + t * kChannels, &made, sizeof made);
    }
}

// Pixels of 3 channels, a pixel at a time, by its first channel's offset and blend.
void resamplePixelsOfThree(std::uint8_t* target, const std::uint8_t* row, const ColumnMap& map) {
    const std::int64_t pixels = map.length / 3;
    for (std::int64_t t = 0; t < pixels; ++t) {
        const std::uint8_t* pixel = row + map.offset[3 * t];
        const std::uint8_t* next = pixel + map.blend[3 * t];
        for (int c = 0; c < 3; ++c) {
            target[3 * t + c] = meanOf(pixel[c], next[c]);
        }
    }
}

// Whole rows (the vector kernels' rows too, where a reduction goes past their windows): eight
// samples to a store, or a pixel of several channels at a time.
void resamplePerSample(std::uint8_t* target, const std::uint8_t* row, const ColumnMap& map) {
    if (map.channels == 4) {
        resamplePixelWords<std::uint32_t>(target, row, map);
    } else if (map.channels == 2) {
        resamplePixelWords<std::uint16_t>(target, row, map);
    } else if (map.channels == 3) {
        resamplePixelsOfThree(target, row, map);
    } else {
        writeSamples(target, 0, map.length, [&](std::int64_t i) {
            return resampledSample(row, map.offset, map.blend, i);
        });
    }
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

void scaleHeightOnlyPerSample(const HeightOnlyBand& band) {
    walkHeightOnly(
        band,
        [](std::uint8_t* out, const std::uint8_t* row, std::int64_t samples) {
            copySamplesPortable(out, row, samples);
        },
        [](std::uint8_t* out, const std::uint8_t* upper, const std::uint8_t* lower,
           std::int64_t samples) { averageSamplesFrom(out, upper, lower, 0, samples); });
}

}  // namespace

const RowKernels& perSampleKernels() {
    // No one-pass averaging form: such rows are resampled and averaged as two.
    static const RowKernels kernels{
        .shape = {16, 1, 16, false},
        .usesMasks = false,
        .map = {.resample = &resamplePerSample, .resampleBlending = &resampleBlendingPerSample},
        .averaged = kAbsent,
        .periodic = kAbsent,
        .decimation = OptionalForm(DecimateForm{.decimate = &decimatePerSample,
                                                .decimateBlending = &decimateBlendingPerSample}),
        .doubling = OptionalForm(DoubleForm{.doubleRow = &doubleRowPerSample,
                                            .doubleRowBlending = &doubleRowBlendingPerSample}),
        .gathering = kAbsent,  // it is the set far reductions go to without one
        .rows = {.average = &averagePerSample, .copy = &copySamplesPortable},
        .heightOnly = OptionalForm(HeightOnlyForm{.scaleHeightOnly = &scaleHeightOnlyPerSample})};
    return kernels;
}

}  // namespace scaling::detail
