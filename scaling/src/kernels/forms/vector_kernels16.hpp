// SPDX-License-Identifier: MIT
// A vector kernel set for 16-bit samples, made of the 8-bit forms: a row of C-channel 16-bit
// samples is a row of 2C byte channels, and the column map made over those bytes (RowKernels::
// mapsBytes) picks both bytes of a sample together, so the byte lookups and their masks serve
// unchanged. Only the blend differs: the truncating mean of 16-bit lanes (Isa::averageWords),
// which at a sample's two bytes is what averageSamples gives. Forms with no 16-bit vector loop
// here are the per-sample set's, and so are the decimating and doubling forms' pixels of three
// channels and the decimating form's of four where the set's decimate takes no pixels of eight
// bytes.
// Internal linkage on purpose, as in every header of kernels/forms: each kernel file gets its own
// copy built for its instruction set, and none can stand in for another's at link time.
#pragma once

#include <concepts>
#include <cstdint>

#include "kernels/forms/average.hpp"
#include "kernels/forms/copy_loop.hpp"
#include "kernels/forms/decimate.hpp"
#include "kernels/forms/double.hpp"
#include "kernels/forms/height_only_loop.hpp"
#include "kernels/forms/instruction_set.hpp"
#include "kernels/forms/map_blocks.hpp"
#include "kernels/forms/periodic_map.hpp"
#include "kernels/forms/vector_kernels.hpp"
#include "kernels/row_kernels.hpp"

namespace scaling::detail {
namespace {

// What a set adds for its 16-bit kernels: averageWords(a, b), the truncating mean of each 16-bit
// lane; and, with its own resample, resample<Mean> and resampleWithin<Mean>, blending by
// Mean::average.
template <typename Isa>
concept AveragesWords = requires(typename Isa::Vec v) {
    { Isa::averageWords(v, v) } -> std::same_as<typename Isa::Vec>;
};

// Isa for rows of 16-bit samples' bytes.
template <InstructionSet Isa>
requires AveragesWords<Isa>
struct Words : Isa {
    using Sample = std::uint16_t;
    using Vec = typename Isa::Vec;
    static Vec average(Vec a, Vec b) { return Isa::averageWords(a, b); }

    static Vec resample(const std::uint8_t* source, std::int64_t shift, const ShuffleBlock& block,
                        const std::uint8_t* masks) requires Isa::kOwnResample {
        return Isa::template resample<Words>(source, shift, block, masks);
    }
    static Vec resampleWithin(
        const std::uint8_t* row, std::int64_t length, const ShuffleBlock& block,
        const std::uint8_t* masks) requires(Isa::kOwnResample&& Isa::kLoadsWithinLength) {
        return Isa::template resampleWithin<Words>(row, length, block, masks);
    }
    // The set's gathers blending by Mean::average (gather.hpp takes them for pixels of 2 and 4
    // bytes alone).
    template <int kChannels, bool kAveraged>
    static void gatherPixels(std::uint8_t* target, const std::uint8_t* upper,
                             const std::uint8_t* lower, const std::uint32_t* offset,
                             const std::uint8_t* blend) requires Isa::kGathers {
        Isa::template gatherPixels<kChannels, kAveraged, Words>(target, upper, lower, offset,
                                                                blend);
    }
};

// RowForm's operations take lengths in samples, of two bytes each.
template <InstructionSet Isa>
void averageWordsWith(std::uint8_t* target, const std::uint8_t* a, const std::uint8_t* b,
                      std::int64_t length) {
    averageWith<Words<Isa>>(target, a, b, 2 * length);
}

template <typename CopyIsa>
void copyWordsWith(std::uint8_t* target, const std::uint8_t* source, std::int64_t count) {
    copyWith<CopyIsa>(target, source, 2 * count);
}

// A set whose decimate takes pixels of 8 bytes (the byte shuffles' masks are made for any).
template <typename Isa>
concept DecimatesEightBytes = requires(const std::uint8_t* p) {
    { Isa::template decimate<2, 8>(p) } -> std::same_as<typename Isa::Vec>;
    { Isa::template decimate<3, 8>(p) } -> std::same_as<typename Isa::Vec>;
    { Isa::template decimate<4, 8>(p) } -> std::same_as<typename Isa::Vec>;
};

// The decimating and doubling forms on pixels of 1, 2 or 4 channels, as pixels of 2, 4 or 8 bytes
// (decimation of 8 where the set has it).
template <InstructionSet Isa, bool kBlending>
void decimateWordsRow(std::uint8_t* target, const std::uint8_t* row, std::int64_t stride,
                      std::int64_t channels, std::int64_t length, const std::uint8_t* upper,
                      std::uint8_t* blended) {
    if (channels <= 2) {
        decimateRow<Words<Isa>, kBlending>(target, row, stride, 2 * channels, 2 * length, upper,
                                           blended);
        return;
    }
    if constexpr (DecimatesEightBytes<Isa>) {
        if (channels == 4) {
            decimatePixels<Words<Isa>, 8, kBlending>(target, row, stride, 2 * length, upper,
                                                     blended);
            return;
        }
    }
    decimateRange<std::uint16_t, kBlending>(target, row, stride, 2 * channels, 0, 2 * length, upper,
                                            blended);
}

template <InstructionSet Isa>
void decimateWordsWith(std::uint8_t* target, const std::uint8_t* row, std::int64_t stride,
                       std::int64_t channels, std::int64_t length) {
    decimateWordsRow<Isa, false>(target, row, stride, channels, length, nullptr, nullptr);
}

template <InstructionSet Isa>
void decimateWordsBlendingWith(std::uint8_t* target, const std::uint8_t* row, std::int64_t stride,
                               std::int64_t channels, std::int64_t length,
                               const std::uint8_t* upper, std::uint8_t* blended) {
    decimateWordsRow<Isa, true>(target, row, stride, channels, length, upper, blended);
}

template <InstructionSet Isa, bool kBlending>
void doubleWordsRow(std::uint8_t* target, const std::uint8_t* row, std::int64_t sourcePixels,
                    std::int64_t channels, const std::uint8_t* upper, std::uint8_t* blended) {
    if (channels <= 2) {
        doubleRowBy<Words<Isa>, kBlending>(target, row, sourcePixels, 2 * channels, upper, blended);
    } else if (channels == 4) {
        doublePixelsBy<Words<Isa>, 8, kBlending>(target, row, sourcePixels, upper, blended);
    } else {
        doubleRange<std::uint16_t, kBlending>(target, row, 0, sourcePixels, 2 * channels, upper,
                                              blended);
    }
}

template <InstructionSet Isa>
void doubleWordsWith(std::uint8_t* target, const std::uint8_t* row, std::int64_t sourcePixels,
                     std::int64_t channels) {
    doubleWordsRow<Isa, false>(target, row, sourcePixels, channels, nullptr, nullptr);
}

template <InstructionSet Isa>
void doubleWordsBlendingWith(std::uint8_t* target, const std::uint8_t* row,
                             std::int64_t sourcePixels, std::int64_t channels,
                             const std::uint8_t* upper, std::uint8_t* blended) {
    doubleWordsRow<Isa, true>(target, row, sourcePixels, channels, upper, blended);
}

template <InstructionSet Isa, typename CopyIsa = Isa>
RowKernels vectorKernels16() {
    using W = Words<Isa>;
    return {
        .shape = Isa::kShape,
        .usesMasks = true,
        .map = {.resample = &resampleWith<W>, .resampleBlending = &resampleBlendingWith<W>},
        .averaged = OptionalForm(AveragedForm{.resampleAveraged = &resampleAveragedWith<W>}),
        .periodic =
            OptionalForm(PeriodicForm{.resample = &resamplePeriodicWith<W>,
                                      .resampleBlending = &resamplePeriodicBlendingWith<W>,
                                      .resampleAveraged = &resampleAveragedPeriodicWith<W>}),
        .decimation =
            OptionalForm(DecimateForm{.decimate = &decimateWordsWith<Isa>,
                                      .decimateBlending = &decimateWordsBlendingWith<Isa>}),
        .doubling = OptionalForm(DoubleForm{.doubleRow = &doubleWordsWith<Isa>,
                                            .doubleRowBlending = &doubleWordsBlendingWith<Isa>}),
        .gathering = gatheringOf<W>(),
        .pixelMap = kAbsent,  // its blocks permute 8-bit pixels; 16-bit ones go by the map
        .rows = {.average = &averageWordsWith<Isa>, .copy = &copyWordsWith<CopyIsa>},
        .heightOnly = OptionalForm(HeightOnlyForm{.scaleHeightOnly = &scaleHeightOnlyWith<W>}),
        .perSample = &perSampleKernels16,
        .mapsBytes = true};
}

}  // namespace
}  // namespace scaling::detail
