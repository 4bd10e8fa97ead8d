// SPDX-License-Identifier: MIT
// The gathering form (Across::gather): a reduction past what the map's windows span, a vector of
// pixels at a time, each pixel and the one it blends with gathered from its offset in the column
// map (the per-sample one: offsets and blends, no masks).
// Internal linkage on purpose, as in every header of kernels/forms: each kernel file gets its own
// copy built for its instruction set, and none can stand in for another's at link time.
#pragma once

#include <concepts>
#include <cstdint>

#include "kernels/forms/average.hpp"
#include "kernels/forms/instruction_set.hpp"
#include "kernels/forms/per_sample.hpp"
#include "map/column_map.hpp"

namespace scaling::detail {
namespace {

// Bytes a gather reads from a pixel's offset: one 32-bit word holds a pixel of 1 or 2 samples and
// the one after it, a 64-bit word a pixel of 3 or 4 and the one after it.
template <int kChannels>
inline constexpr std::int64_t kGatherReach = kChannels <= 2 ? 4 : 8;

// With kGathers: gatherPixels<kChannels, kAveraged>(target, upper, lower, offset, blend) writes
// the kGatherPixels pixels' samples at target (those bytes alone), pixel t from
// offset[t * kChannels] and blend[t * kChannels] of row upper, or with kAveraged the average of
// rows upper and lower so resampled; it reads no offset or blend past the last pixel's samples
// and kGatherReach bytes of each row at each pixel's offset.
template <typename Isa>
concept GathersPixels = requires(std::uint8_t* q, const std::uint8_t* p, const std::uint32_t* o) {
    { Isa::kGatherPixels } -> std::convertible_to<std::int64_t>;
    { Isa::template gatherPixels<1, false>(q, p, p, o, p) } -> std::same_as<void>;
    { Isa::template gatherPixels<2, false>(q, p, p, o, p) } -> std::same_as<void>;
    { Isa::template gatherPixels<3, false>(q, p, p, o, p) } -> std::same_as<void>;
    { Isa::template gatherPixels<4, false>(q, p, p, o, p) } -> std::same_as<void>;
    { Isa::template gatherPixels<1, true>(q, p, p, o, p) } -> std::same_as<void>;
    { Isa::template gatherPixels<2, true>(q, p, p, o, p) } -> std::same_as<void>;
    { Isa::template gatherPixels<3, true>(q, p, p, o, p) } -> std::same_as<void>;
    { Isa::template gatherPixels<4, true>(q, p, p, o, p) } -> std::same_as<void>;
};

// Row upper resampled into target, or with kAveraged rows upper and lower resampled and
// averaged.
template <InstructionSet Isa, int kChannels, bool kAveraged>
requires GathersPixels<Isa>
void gatherRow(std::uint8_t* target, const std::uint8_t* upper, const std::uint8_t* lower,
               const ColumnMap& map) {
    constexpr std::int64_t kPixels = Isa::kGatherPixels;
    const std::int64_t pixels = map.length / kChannels;
    // Offsets grow along the row, so the pixels whose words end inside the row come first.
    std::int64_t inside = pixels;
    while (inside > 0 &&
           map.offset[(inside - 1) * kChannels] + kGatherReach < kChannels >> map.sourceLength) {
        --inside;
    }
    const auto gatherAt = [&](std::int64_t t) {
        Isa::template gatherPixels<kChannels, kAveraged>(target + t * kChannels, upper, lower,
                                                         map.offset + t * kChannels,
                                                         map.blend + t * kChannels);
    };
    std::int64_t t = 0;
    for (; t + kPixels <= inside; t += kPixels) {
        gatherAt(t);
    }
    // The pixels left before `inside` in one more group ending on it, over pixels made already
    // (with the same bytes): a thumbnail's row is a few groups, so a tail sample by sample would
    // cost as much as they do.
    if (t < inside && inside >= kPixels) {
        gatherAt(inside - kPixels);
        t = inside;
    }
    const std::int64_t done = t * kChannels;
    if (kAveraged) {
        averageResampledSamples(target, upper, lower, map, done, map.length);
    } else {
        resampleSamples(target + done, upper, map.offset + done, map.blend + done,
                        map.length - done);
    }
}

template <InstructionSet Isa, bool kAveraged>
void gatherRows(std::uint8_t* target, const std::uint8_t* upper, const std::uint8_t* lower,
                const ColumnMap& map) {
    switch (map.channels) {
        case 1:
            gatherRow<Isa, 1, kAveraged>(target, upper, lower, map);
            return;
        case 2:
            gatherRow<Isa, 2, kAveraged>(target, upper, lower, map);
            return;
        case 3:
            gatherRow<Isa, 3, kAveraged>(target, upper, lower, map);
            return;
        default:
            gatherRow<Isa, 4, kAveraged>(target, upper, lower, map);
            return;
    }
}

template <InstructionSet Isa>
void resampleGatheringWith(std::uint8_t* target, const std::uint8_t* row, const ColumnMap& map) {
    gatherRows<Isa, false>(target, row, nullptr, map);
}

template <InstructionSet Isa>
void resampleAveragedGatheringWith(std::uint8_t* target, const std::uint8_t* upper,
                                   const std::uint8_t* lower, const ColumnMap& map) {
    gatherRows<Isa, true>(target, upper, lower, map);
}

// The row's samples are few (a quarter of its source's or fewer): the blend is a second pass over
// them, in the cache.
template <InstructionSet Isa>
void resampleGatheringBlendingWith(std::uint8_t* target, const std::uint8_t* row,
                                   const ColumnMap& map, const std::uint8_t* upper,
                                   std::uint8_t* blended) {
    resampleGatheringWith<Isa>(target, row, map);
    averageWith<Isa>(blended, upper, target, map.length);
}

}  // namespace
}  // namespace scaling::detail
