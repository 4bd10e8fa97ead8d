// SPDX-License-Identifier: MIT
// The pixel form (Across::pixelMap): pixels of 2 or 4 samples, a block of whole pixels at a time
// through the map's per-pixel places (map/pixel_map.hpp), the blocks near the row's end with loads
// and stores that stop at it.
// Internal linkage on purpose, as in every header of kernels/forms: each kernel file gets its own
// copy built for its instruction set, and none can stand in for another's at link time.
#pragma once

#include <concepts>
#include <cstdint>

#include "kernels/forms/instruction_set.hpp"
#include "kernels/forms/per_sample.hpp"
#include "map/column_map.hpp"
#include "map/pixel_map.hpp"

namespace scaling::detail {
namespace {

// With kPixelMaps: pixelBlock<kChannels, kAveraged, kWithin>(upper, lower, block, places, length)
// is the block's kPixelBlockBytes target samples (a Vec) from row upper, or with kAveraged the
// average of rows upper and lower so resampled; it reads block.windows tables (at most
// kPixelTables) of kPixelBlockBytes from upper + block.base[0] (and lower), with kWithin nothing at
// or past length.
template <typename Isa>
concept MapsPixels = Isa::kLoadsWithinLength && Isa::kWidth ==
                     kPixelBlockBytes&& requires(const std::uint8_t* p, const ShuffleBlock& b,
                                                 std::int64_t n) {
    { Isa::template pixelBlock<2, false, false>(p, p, b, p, n) } -> std::same_as<typename Isa::Vec>;
    { Isa::template pixelBlock<4, false, false>(p, p, b, p, n) } -> std::same_as<typename Isa::Vec>;
    { Isa::template pixelBlock<2, true, false>(p, p, b, p, n) } -> std::same_as<typename Isa::Vec>;
    { Isa::template pixelBlock<4, true, false>(p, p, b, p, n) } -> std::same_as<typename Isa::Vec>;
    { Isa::template pixelBlock<2, false, true>(p, p, b, p, n) } -> std::same_as<typename Isa::Vec>;
    { Isa::template pixelBlock<4, false, true>(p, p, b, p, n) } -> std::same_as<typename Isa::Vec>;
    { Isa::template pixelBlock<2, true, true>(p, p, b, p, n) } -> std::same_as<typename Isa::Vec>;
    { Isa::template pixelBlock<4, true, true>(p, p, b, p, n) } -> std::same_as<typename Isa::Vec>;
};

// Target samples first .. first + count - 1 one by one, for a block whose pixels the tables do not
// hold; with kAveraged from both rows, with kBlending also blended = average(above, target).
template <bool kAveraged, bool kBlending>
void pixelBlockBySample(std::uint8_t* target, const std::uint8_t* upper, const std::uint8_t* lower,
                        const ColumnMap& map, std::int64_t first, std::int64_t count,
                        const std::uint8_t* above, std::uint8_t* blended) {
    if (kAveraged) {
        averageResampledSamples(target, upper, lower, map, first, first + count);
    } else {
        resampleSamples(target + first, upper, map.offset + first, map.blend + first, count);
    }
    if (kBlending) {
        averageSamplesFrom(blended, above, target, first, first + count);
    }
}

// Row upper resampled into target (with kAveraged the average of upper and lower so resampled);
// with kBlending also blended[i] = average(above[i], target[i]), while the block is in a register.
template <InstructionSet Isa, int kChannels, bool kAveraged, bool kBlending>
requires MapsPixels<Isa>
void pixelRow(std::uint8_t* target, const std::uint8_t* upper, const std::uint8_t* lower,
              const ColumnMap& map, const std::uint8_t* above, std::uint8_t* blended) {
    constexpr std::int64_t kLanes = pixelsPerBlock(kChannels);
    const std::int64_t wholeBlocks = map.length / kPixelBlockBytes;
    const std::int64_t mainBlocks = wholeBlocks < map.safeBlocks ? wholeBlocks : map.safeBlocks;
    for (std::int64_t b = 0; b < mainBlocks; ++b) {
        const ShuffleBlock& block = map.blocks[b];
        const std::int64_t first = b * kPixelBlockBytes;
        if (block.windows == 0) {
            pixelBlockBySample<kAveraged, kBlending>(target, upper, lower, map, first,
                                                     kPixelBlockBytes, above, blended);
            continue;
        }
        const auto made = Isa::template pixelBlock<kChannels, kAveraged, false>(
            upper, lower, block, map.masks + b * kLanes, map.sourceLength);
        Isa::store(target + first, made);
        if (kBlending) {
            Isa::store(blended + first, Isa::average(Isa::load(above + first), made));
        }
    }
    for (std::int64_t b = mainBlocks; b < map.blockCount; ++b) {
        const ShuffleBlock& block = map.blocks[b];
        const std::int64_t first = b * kPixelBlockBytes;
        const std::int64_t count =
            map.length - first < kPixelBlockBytes ? map.length - first : kPixelBlockBytes;
        if (block.windows == 0) {
            pixelBlockBySample<kAveraged, kBlending>(target, upper, lower, map, first, count, above,
                                                     blended);
            continue;
        }
        const auto made = Isa::template pixelBlock<kChannels, kAveraged, true>(
            upper, lower, block, map.masks + b * kLanes, map.sourceLength);
        Isa::storePart(target + first, made, count);
        if (kBlending) {
            Isa::storePart(blended + first, Isa::average(Isa::loadPart(above + first, count), made),
                           count);
        }
    }
}

template <InstructionSet Isa, bool kAveraged, bool kBlending>
void pixelRows(std::uint8_t* target, const std::uint8_t* upper, const std::uint8_t* lower,
               const ColumnMap& map, const std::uint8_t* above, std::uint8_t* blended) {
    if (map.channels == 2) {
        pixelRow<Isa, 2, kAveraged, kBlending>(target, upper, lower, map, above, blended);
    } else {
        pixelRow<Isa, 4, kAveraged, kBlending>(target, upper, lower, map, above, blended);
    }
}

template <InstructionSet Isa>
void resamplePixelsWith(std::uint8_t* target, const std::uint8_t* row, const ColumnMap& map) {
    pixelRows<Isa, false, false>(target, row, nullptr, map, nullptr, nullptr);
}

template <InstructionSet Isa>
void resamplePixelsBlendingWith(std::uint8_t* target, const std::uint8_t* row, const ColumnMap& map,
                                const std::uint8_t* upper, std::uint8_t* blended) {
    pixelRows<Isa, false, true>(target, row, nullptr, map, upper, blended);
}

template <InstructionSet Isa>
void resampleAveragedPixelsWith(std::uint8_t* target, const std::uint8_t* upper,
                                const std::uint8_t* lower, const ColumnMap& map) {
    pixelRows<Isa, true, false>(target, upper, lower, map, nullptr, nullptr);
}

}  // namespace
}  // namespace scaling::detail
