// SPDX-License-Identifier: MIT
// The doubling form (Across::doubling): an exact doubling, no column map.
// Internal linkage on purpose, as in every header of kernels/forms: each kernel file gets its own
// copy built for its instruction set, and none can stand in for another's at link time.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "kernels/forms/blocks_up_to.hpp"
#include "kernels/forms/instruction_set.hpp"
#include "kernels/forms/per_sample.hpp"
#include "kernels/forms/sample_range.hpp"

namespace scaling::detail {
namespace {

// The row's last pixel of 8-bit samples, which the blocks leave: both its target pixels are that
// pixel (the repeated end), made and blended with upper as one word of 2 * kChannels bytes, the
// mean the truncating one of each byte. Byte by byte, these few bytes were a quarter of a small
// row's doubling.
template <int kChannels, bool kBlending>
inline void doubleLastPixel(std::uint8_t* target, const std::uint8_t* pixel,
                            const std::uint8_t* upper, std::uint8_t* blended) {
    using Half =
        std::conditional_t<kChannels == 4, std::uint32_t,
                           std::conditional_t<kChannels == 2, std::uint16_t, std::uint8_t>>;
    using Word =
        std::conditional_t<kChannels == 4, std::uint64_t,
                           std::conditional_t<kChannels == 2, std::uint32_t, std::uint16_t>>;
    Half half;
    std::memcpy(&half, pixel, sizeof half);
    const Word made =
        static_cast<Word>(Word{half} | static_cast<Word>(Word{half} << (8 * kChannels)));
    Word above = 0;
    if (kBlending) {
        std::memcpy(&above, upper, sizeof above);  // before the store: blended may be upper
    }
    std::memcpy(target, &made, sizeof made);
    if (kBlending) {
        constexpr Word kLowSeven = std::numeric_limits<Word>::max() / 0xff * 0x7f;
        const Word mean = static_cast<Word>((above & made) + (((above ^ made) >> 1) & kLowSeven));
        std::memcpy(blended, &mean, sizeof mean);
    }
}

// An exact doubling of pixels of kChannels samples: kWidth source samples and their averages with
// the sample a pixel after each, interleaved pixel by pixel into 2 * kWidth target samples, while
// the loads stay inside the row. kWidth is a whole number of pixels of 1, 2 or 4 samples.
template <InstructionSet Isa, int kChannels, bool kBlending>
void doublePixelsBy(std::uint8_t* target, const std::uint8_t* row, std::int64_t sourcePixels,
                    const std::uint8_t* upper, std::uint8_t* blended) {
    static_assert(Isa::kWidth % kChannels == 0);
    const std::int64_t sourceSamples = sourcePixels * kChannels;
    const auto block = [&](std::int64_t i) {
        const auto samples = Isa::load(row + i);
        const auto averaged = Isa::average(samples, Isa::load(row + i + kChannels));
        const typename Isa::Vec made[2] = {
            Isa::template interleaveLow<kChannels>(samples, averaged),
            Isa::template interleaveHigh<kChannels>(samples, averaged)};
        for (int half = 0; half < 2; ++half) {
            const std::int64_t at = 2 * i + half * Isa::kWidth;
            if (kBlending) {
                const auto upperSamples = Isa::load(upper + at);
                Isa::store(target + at, made[half]);
                Isa::store(blended + at, Isa::average(upperSamples, made[half]));
            } else {
                Isa::store(target + at, made[half]);
            }
        }
    };
    // Each block reads a pixel past its samples, so the blocks end a pixel before the row. One by
    // one, that row's end took most of a doubling's time once the rows came from memory.
    const std::int64_t i =
        blocksUpTo<Isa::kWidth>(sourceSamples - kChannels, !kBlending || blended != upper, block);
    if constexpr (std::is_same_v<SampleOf<Isa>, std::uint8_t> && kChannels <= 4) {
        if (i == sourceSamples - kChannels) {
            doubleLastPixel<kChannels, kBlending>(target + 2 * i, row + i,
                                                  kBlending ? upper + 2 * i : nullptr,
                                                  kBlending ? blended + 2 * i : nullptr);
            return;
        }
    }
    doubleRange<SampleOf<Isa>, kBlending>(target, row, i / kChannels, sourcePixels, kChannels,
                                          upper, blended);
}

// The channel count is the plan's, the same for every row: one switch per row picks the loop.
template <InstructionSet Isa, bool kBlending>
void doubleRowBy(std::uint8_t* target, const std::uint8_t* row, std::int64_t sourcePixels,
                 std::int64_t channels, const std::uint8_t* upper, std::uint8_t* blended) {
    switch (channels) {
        case 1:
            doublePixelsBy<Isa, 1, kBlending>(target, row, sourcePixels, upper, blended);
            return;
        case 2:
            doublePixelsBy<Isa, 2, kBlending>(target, row, sourcePixels, upper, blended);
            return;
        case 4:
            doublePixelsBy<Isa, 4, kBlending>(target, row, sourcePixels, upper, blended);
            return;
        default:
            doubleRange<SampleOf<Isa>, kBlending>(target, row, 0, sourcePixels, channels, upper,
                                                  blended);
    }
}

template <InstructionSet Isa>
void doubleRowWith(std::uint8_t* target, const std::uint8_t* row, std::int64_t sourcePixels,
                   std::int64_t channels) {
    doubleRowBy<Isa, false>(target, row, sourcePixels, channels, nullptr, nullptr);
}

template <InstructionSet Isa>
void doubleRowBlendingWith(std::uint8_t* target, const std::uint8_t* row, std::int64_t sourcePixels,
                           std::int64_t channels, const std::uint8_t* upper,
                           std::uint8_t* blended) {
    doubleRowBy<Isa, true>(target, row, sourcePixels, channels, upper, blended);
}

}  // namespace
}  // namespace scaling::detail
