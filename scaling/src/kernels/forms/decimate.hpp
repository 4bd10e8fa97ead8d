// SPDX-License-Identifier: MIT
// The decimating form (Across::decimate): an exact reduction by a whole stride, no column map.
// Internal linkage on purpose, as in every header of kernels/forms: each kernel file gets its own
// copy built for its instruction set, and none can stand in for another's at link time.
#pragma once

#include <array>
#include <cstdint>

#include "kernels/forms/blocks_up_to.hpp"
#include "kernels/forms/instruction_set.hpp"
#include "kernels/forms/per_sample.hpp"
#include "kernels/forms/sample_range.hpp"

namespace scaling::detail {
namespace {

// For the byte-shuffle sets: lane i of a group of 16 target samples of a reduction by kStride of
// pixels of kBytes samples comes from source sample i / kBytes * kStride * kBytes + i % kBytes of
// the group's 16 * kStride; masks[w] holds its place in the w-th 16 of them, 0x80 in the others.
template <int kStride, int kBytes>
inline constexpr auto kDecimationMasks = [] {
    std::array<std::array<std::uint8_t, 16>, kStride> masks{};
    for (int i = 0; i < 16; ++i) {
        const int from = i / kBytes * kStride * kBytes + i % kBytes;
        for (int w = 0; w < kStride; ++w) {
            masks[w][i] = from / 16 == w ? static_cast<std::uint8_t>(from % 16) : 0x80;
        }
    }
    return masks;
}();

// An exact reduction by kStride of pixels of kChannels samples: kWidth samples at a time (a whole
// number of pixels) from kStride * kWidth source samples by Isa::decimate<kStride, kChannels>,
// whose indices are constants and stay in registers; no window ever reaches past the row, which
// holds exactly stride * length samples. The last samples as one more block ending at the row's
// end, or one by one.
template <InstructionSet Isa, int kStride, int kChannels, bool kBlending>
void decimateBy(std::uint8_t* target, const std::uint8_t* row, std::int64_t length,
                const std::uint8_t* upper, std::uint8_t* blended) {
    static_assert(Isa::kWidth % kChannels == 0);
    const auto block = [&](std::int64_t i) {
        const auto samples = Isa::template decimate<kStride, kChannels>(row + i * kStride);
        if (kBlending) {
            const auto upperSamples = Isa::load(upper + i);
            Isa::store(target + i, samples);
            Isa::store(blended + i, Isa::average(upperSamples, samples));
        } else {
            Isa::store(target + i, samples);
        }
    };
    const std::int64_t i = blocksUpTo<Isa::kWidth>(length, !kBlending || blended != upper, block);
    decimateRange<SampleOf<Isa>, kBlending>(target, row, kStride, kChannels, i, length, upper,
                                            blended);
}

template <InstructionSet Isa, int kChannels, bool kBlending>
void decimatePixels(std::uint8_t* target, const std::uint8_t* row, std::int64_t stride,
                    std::int64_t length, const std::uint8_t* upper, std::uint8_t* blended) {
    switch (stride) {
        case 2:
            decimateBy<Isa, 2, kChannels, kBlending>(target, row, length, upper, blended);
            return;
        case 3:
            decimateBy<Isa, 3, kChannels, kBlending>(target, row, length, upper, blended);
            return;
        case 4:
            decimateBy<Isa, 4, kChannels, kBlending>(target, row, length, upper, blended);
            return;
        default:
            decimateRange<SampleOf<Isa>, kBlending>(target, row, stride, kChannels, 0, length,
                                                    upper, blended);
    }
}

// The stride and channel count are the plan's, the same for every row: one switch per row picks
// the loop. Strides with no vector form (past 4, where a vector would hold few samples of its
// window) take one load per sample.
template <InstructionSet Isa, bool kBlending>
void decimateRow(std::uint8_t* target, const std::uint8_t* row, std::int64_t stride,
                 std::int64_t channels, std::int64_t length, const std::uint8_t* upper,
                 std::uint8_t* blended) {
    switch (channels) {
        case 1:
            decimatePixels<Isa, 1, kBlending>(target, row, stride, length, upper, blended);
            return;
        case 2:
            decimatePixels<Isa, 2, kBlending>(target, row, stride, length, upper, blended);
            return;
        case 4:
            decimatePixels<Isa, 4, kBlending>(target, row, stride, length, upper, blended);
            return;
        default:
            decimateRange<SampleOf<Isa>, kBlending>(target, row, stride, channels, 0, length, upper,
                                                    blended);
    }
}

template <InstructionSet Isa>
void decimateWith(std::uint8_t* target, const std::uint8_t* row, std::int64_t stride,
                  std::int64_t channels, std::int64_t length) {
    decimateRow<Isa, false>(target, row, stride, channels, length, nullptr, nullptr);
}

template <InstructionSet Isa>
void decimateBlendingWith(std::uint8_t* target, const std::uint8_t* row, std::int64_t stride,
                          std::int64_t channels, std::int64_t length, const std::uint8_t* upper,
                          std::uint8_t* blended) {
    decimateRow<Isa, true>(target, row, stride, channels, length, upper, blended);
}

}  // namespace
}  // namespace scaling::detail
