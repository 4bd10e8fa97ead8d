// SPDX-License-Identifier: MIT
// The per-sample set as a template on the sample type (8 or 16 bits), instantiated once per width
// in a file of its own (kernels_per_sample.cpp, kernels_per_sample16.cpp), so that the 16-bit
// code does not move the 8-bit functions within their file: where their loops fall within the
// cache lines changes their speed (a doubling measured up to 16 % slower so moved, the maps 3 to
// 5 % in another order; kernels_per_sample.cpp keeps the order). Internal linkage, as in
// kernels/forms.
#pragma once

#include <cstring>

#include "kernels/forms/per_sample.hpp"
#include "kernels/forms/sample_range.hpp"
#include "kernels/forms/write_samples.hpp"
#include "kernels/row_kernels.hpp"
#include "kernels/sets/copy_samples.hpp"
#include "walk/sample_mean.hpp"
#include "walk/samples_at.hpp"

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

// Pixels of 2 or 4 16-bit channels, a pixel at a time, as resamplePixelWords: one load takes the
// pixel and one its neighbour.
template <typename Word>
void resamplePixelWords16(std::uint8_t* target, const std::uint8_t* row, const ColumnMap& map) {
    constexpr std::int64_t kChannels = sizeof(Word) / 2;
    const std::int64_t pixels = map.length / kChannels;
    for (std::int64_t t = 0; t < pixels; ++t) {
        const std::uint8_t* pixel = row + 2 * map.offset[t * kChannels];
        Word here;
        Word next;
        std::memcpy(&here, pixel, sizeof here);
        std::memcpy(&next, pixel + 2 * map.blend[t * kChannels], sizeof next);
        const Word made = averageLanes16(here, next);
        std::memcpy(target + t * sizeof(Word), &made, sizeof made);
    }
}

// Pixels of 3 channels, a pixel at a time, by its first channel's offset and blend.
inline void resamplePixelsOfThree(std::uint8_t* target, const std::uint8_t* row,
                                  const ColumnMap& map) {
    const std::int64_t pixels = map.length / 3;
    for (std::int64_t t = 0; t < pixels; ++t) {
        const std::uint8_t* pixel = row + map.offset[3 * t];
        const std::uint8_t* next = pixel + map.blend[3 * t];
        for (int c = 0; c < 3; ++c) {
            target[3 * t + c] = meanOf(pixel[c], next[c]);
        }
    }
}

// Whole rows (the vector kernels' rows too, where a reduction goes past their windows): for 8-bit
// samples eight to a store, or a pixel of several channels at a time; 16-bit ones a pixel of 2 or
// 4 channels at a time, else one at a time.
template <typename Sample>
void resamplePerSample(std::uint8_t* target, const std::uint8_t* row, const ColumnMap& map) {
    if constexpr (sizeof(Sample) == 1) {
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
    } else if (map.channels == 4) {
        resamplePixelWords16<std::uint64_t>(target, row, map);
    } else if (map.channels == 2) {
        resamplePixelWords16<std::uint32_t>(target, row, map);
    } else {
        Sample* out = samplesAt<Sample>(target);
        const Sample* in = samplesAt<Sample>(row);
        for (std::int64_t i = 0; i < map.length; ++i) {
            out[i] = resampledSample(in, map.offset, map.blend, i);
        }
    }
}

template <typename Sample>
void resampleBlendingPerSample(std::uint8_t* target, const std::uint8_t* row, const ColumnMap& map,
                               const std::uint8_t* upper, std::uint8_t* blended) {
    resamplePerSample<Sample>(target, row, map);
    averageSamplesFrom(samplesAt<Sample>(blended), samplesAt<Sample>(upper),
                       samplesAt<Sample>(target), 0, map.length);
}

template <typename Sample>
void decimatePerSample(std::uint8_t* target, const std::uint8_t* row, std::int64_t stride,
                       std::int64_t channels, std::int64_t length) {
    decimateSamples<false, Sample>(samplesAt<Sample>(target), samplesAt<Sample>(row), stride,
                                   channels, 0, length, nullptr, nullptr);
}

template <typename Sample>
void decimateBlendingPerSample(std::uint8_t* target, const std::uint8_t* row, std::int64_t stride,
                               std::int64_t channels, std::int64_t length,
                               const std::uint8_t* upper, std::uint8_t* blended) {
    decimateSamples<true, Sample>(samplesAt<Sample>(target), samplesAt<Sample>(row), stride,
                                  channels, 0, length, samplesAt<Sample>(upper),
                                  samplesAt<Sample>(blended));
}

template <typename Sample>
void doubleRowPerSample(std::uint8_t* target, const std::uint8_t* row, std::int64_t sourcePixels,
                        std::int64_t channels) {
    doubleSamples<false, Sample>(samplesAt<Sample>(target), samplesAt<Sample>(row), 0, sourcePixels,
                                 channels, nullptr, nullptr);
}

template <typename Sample>
void doubleRowBlendingPerSample(std::uint8_t* target, const std::uint8_t* row,
                                std::int64_t sourcePixels, std::int64_t channels,
                                const std::uint8_t* upper, std::uint8_t* blended) {
    doubleSamples<true, Sample>(samplesAt<Sample>(target), samplesAt<Sample>(row), 0, sourcePixels,
                                channels, samplesAt<Sample>(upper), samplesAt<Sample>(blended));
}

template <typename Sample>
void averagePerSample(std::uint8_t* target, const std::uint8_t* a, const std::uint8_t* b,
                      std::int64_t length) {
    averageSamplesFrom(samplesAt<Sample>(target), samplesAt<Sample>(a), samplesAt<Sample>(b), 0,
                       length);
}

// count samples of the type.
template <typename Sample>
void copyPerSample(std::uint8_t* target, const std::uint8_t* source, std::int64_t count) {
    copySamplesPortable(target, source, count * std::int64_t{sizeof(Sample)});
}

// The row copy of the set: for 8-bit samples the portable copy itself, with no call between.
template <typename Sample>
constexpr auto copyFor() {
    if constexpr (sizeof(Sample) == 1) {
        return &copySamplesPortable;
    } else {
        return &copyPerSample<Sample>;
    }
}

template <typename Sample>
void scaleHeightOnlyPerSample(const HeightOnlyBand& band) {
    walkHeightOnly(
        band,
        [](std::uint8_t* out, const std::uint8_t* row, std::int64_t samples) {
            copyPerSample<Sample>(out, row, samples);
        },
        [](std::uint8_t* out, const std::uint8_t* upper, const std::uint8_t* lower,
           std::int64_t samples) {
            averageSamplesFrom(samplesAt<Sample>(out), samplesAt<Sample>(upper),
                               samplesAt<Sample>(lower), 0, samples);
        });
}

// The set for samples of one type. 16-bit samples have no vector set yet: every variant's
// 16-bit rows come here (or to the walking set), 16-bit samples being two bytes of the rows.
template <typename Sample>
const RowKernels& perSampleKernelsOf() {
    // No one-pass averaging form: such rows are resampled and averaged as two.
    static const RowKernels kernels{
        .shape = {16, 1, 16, false},
        .usesMasks = false,
        .map = {.resample = &resamplePerSample<Sample>,
                .resampleBlending = &resampleBlendingPerSample<Sample>},
        .averaged = kAbsent,
        .periodic = kAbsent,
        .decimation =
            OptionalForm(DecimateForm{.decimate = &decimatePerSample<Sample>,
                                      .decimateBlending = &decimateBlendingPerSample<Sample>}),
        .doubling =
            OptionalForm(DoubleForm{.doubleRow = &doubleRowPerSample<Sample>,
                                    .doubleRowBlending = &doubleRowBlendingPerSample<Sample>}),
        .gathering = kAbsent,  // it is the set far reductions go to without one
        .pixelMap = kAbsent,
        .rows = {.average = &averagePerSample<Sample>, .copy = copyFor<Sample>()},
        .heightOnly =
            OptionalForm(HeightOnlyForm{.scaleHeightOnly = &scaleHeightOnlyPerSample<Sample>}),
        .perSample = sizeof(Sample) == 1 ? &perSampleKernels : &perSampleKernels16};
    return kernels;
}

}  // namespace
}  // namespace scaling::detail
