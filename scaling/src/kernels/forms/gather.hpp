// SPDX-License-Identifier: MIT
// The gathering form (Across::gather): a reduction past what the map's windows span, a vector of
// pixels at a time, each pixel and the one it blends with gathered from its offset in the column
// map (the per-sample one: offsets and blends, no masks).
// Internal linkage on purpose, as in every header of kernels/forms: each kernel file gets its own
// copy built for its instruction set, and none can stand in for another's at link time.
#pragma once

#include <concepts>
#include <cstdint>
#include <cstring>

#include "kernels/forms/average.hpp"
#include "kernels/forms/instruction_set.hpp"
#include "kernels/forms/per_sample.hpp"
#include "kernels/forms/sample_range.hpp"
#include "map/column_map.hpp"

namespace scaling::detail {
namespace {

// The words at row + offset[kChannels * j] for every j a vector of Isa holds, loaded one by one:
// on a processor whose gathers are microcoded these loads measured 1.3-1.5x faster than AVX-512's
// vpgatherdd/vpgatherdq (1 to 4 channels at 7 % and 13 % of 1920 x 1080 and on thumbnails), and
// AVX2's vpgatherdd slower than the per-sample set.
template <typename Isa, typename Word, int kChannels>
typename Isa::Vec wordsAt(const std::uint8_t* row, const std::uint32_t* offset) {
    constexpr int kCount = sizeof(typename Isa::Vec) / sizeof(Word);
    Word words[kCount];
    for (int j = 0; j < kCount; ++j) {
        std::memcpy(&words[j], row + offset[kChannels * j], sizeof(Word));
    }
    return Isa::load(reinterpret_cast<const std::uint8_t*>(words));
}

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

// With kPicksSpans: pickedSpans(offset, blend), from a row's first kGatherPixels pixels of one
// channel, says how every group of the row may be picked from the source bytes it spans (0: it
// may not), and pickPixels<kAveraged, kSpans>(target, upper, lower, offset, blend) makes a group
// as gatherPixels<1, kAveraged> would, for kSpans 1 and 2. Chosen once per row, so the groups'
// loop carries no choice.
template <typename Isa>
concept PicksSpans = Isa::kPicksSpans &&
    requires(std::uint8_t* q, const std::uint8_t* p, const std::uint32_t* o) {
    { Isa::pickedSpans(o, p) } -> std::convertible_to<int>;
    { Isa::template pickPixels<false, 1>(q, p, p, o, p) } -> std::same_as<void>;
    { Isa::template pickPixels<true, 2>(q, p, p, o, p) } -> std::same_as<void>;
};

// The samples from `done` on sample by sample: of upper into target, or with kAveraged of rows
// upper and lower, averaged.
template <InstructionSet Isa, bool kAveraged>
void finishRow(std::uint8_t* target, const std::uint8_t* upper, const std::uint8_t* lower,
               const ColumnMap& map, std::int64_t done) {
    if (kAveraged) {
        averageResampledRange<SampleOf<Isa>>(target, upper, lower, map, done, map.length);
    } else {
        resampleRange<SampleOf<Isa>>(target, upper, map, done, map.length);
    }
}

// A row of one channel picked by spans (PicksSpans), kSpans of them per group, its first
// `inside` pixels (at least one group) a group at a time: the pixels left before `inside` in one
// more group ending on it, over pixels made already (with the same bytes), as a group here costs
// little more than a few samples. (With the loads one by one such a group measured slower than
// the samples: 7 % of 1920 x 1080, 1.47-1.52 times the fastest peer against 1.39-1.40.)
template <InstructionSet Isa, bool kAveraged, int kSpans>
void pickRow(std::uint8_t* target, const std::uint8_t* upper, const std::uint8_t* lower,
             const ColumnMap& map, std::int64_t inside) {
    constexpr std::int64_t kPixels = Isa::kGatherPixels;
    const auto pick = [&](std::int64_t t) {
        Isa::template pickPixels<kAveraged, kSpans>(target + t, upper, lower, map.offset + t,
                                                    map.blend + t);
    };
    std::int64_t t = 0;
    for (; t + kPixels <= inside; t += kPixels) {
        pick(t);
    }
    if (t < inside) {
        pick(inside - kPixels);
    }
    finishRow<Isa, kAveraged>(target, upper, lower, map, inside);
}

// The pixels of a row whose words end inside it come first, as offsets grow along the row.
template <int kChannels>
std::int64_t pixelsInside(const ColumnMap& map) {
    std::int64_t inside = map.length / kChannels;
    while (inside > 0 &&
           map.offset[(inside - 1) * kChannels] + kGatherReach < kChannels >> map.sourceLength) {
        --inside;
    }
    return inside;
}

// Row upper resampled into target, or with kAveraged rows upper and lower resampled and
// averaged, by the loads one by one.
template <InstructionSet Isa, int kChannels, bool kAveraged>
requires GathersPixels<Isa>
void gatherWords(std::uint8_t* target, const std::uint8_t* upper, const std::uint8_t* lower,
                 const ColumnMap& map) {
    constexpr std::int64_t kPixels = Isa::kGatherPixels;
    const std::int64_t inside = pixelsInside<kChannels>(map);
    std::int64_t t = 0;
    for (; t + kPixels <= inside; t += kPixels) {
        Isa::template gatherPixels<kChannels, kAveraged>(target + t * kChannels, upper, lower,
                                                         map.offset + t * kChannels,
                                                         map.blend + t * kChannels);
    }
    finishRow<Isa, kAveraged>(target, upper, lower, map, t * kChannels);
}

template <InstructionSet Isa, int kChannels, bool kAveraged>
requires GathersPixels<Isa>
void gatherRow(std::uint8_t* target, const std::uint8_t* upper, const std::uint8_t* lower,
               const ColumnMap& map) {
    if constexpr (kChannels == 1 && sizeof(SampleOf<Isa>) == 1 && PicksSpans<Isa>) {
        const std::int64_t inside = pixelsInside<1>(map);
        if (inside >= Isa::kGatherPixels) {
            switch (Isa::pickedSpans(map.offset, map.blend)) {
                case 1:
                    pickRow<Isa, kAveraged, 1>(target, upper, lower, map, inside);
                    return;
                case 2:
                    pickRow<Isa, kAveraged, 2>(target, upper, lower, map, inside);
                    return;
                default:
                    break;
            }
        }
    }
    gatherWords<Isa, kChannels, kAveraged>(target, upper, lower, map);
}

// kWidth bytes of pixels of kBytes bytes from their offsets, packed: target pixel j from
// offset[j * kBytes] of row, plus its blend for its neighbour. Built in memory and loaded whole.
template <InstructionSet Isa, int kBytes>
typename Isa::Vec widePixelsAt(const std::uint8_t* row, const std::uint32_t* offset,
                               const std::uint8_t* blend, bool neighbours) {
    constexpr int kPixels = Isa::kWidth / kBytes;
    alignas(64) std::uint8_t bytes[Isa::kWidth] = {};
    for (int j = 0; j < kPixels; ++j) {
        const std::uint32_t at = offset[j * kBytes] + (neighbours ? blend[j * kBytes] : 0);
        std::memcpy(bytes + j * kBytes, row + at, kBytes);
    }
    return Isa::load(bytes);
}

// A row of pixels of 3 or 4 16-bit channels (6 or 8 bytes) through a map of its bytes: as many
// whole pixels as a vector holds at a time, each pixel and its neighbour read as kBytes bytes (no
// byte past them), averaged as 16-bit lanes; a vector's bytes past its pixels are stored too and
// made again by the next one, so the loop stops where a vector would pass the row's end.
template <InstructionSet Isa, int kBytes, bool kAveraged>
void gatherWidePixels(std::uint8_t* target, const std::uint8_t* upper, const std::uint8_t* lower,
                      const ColumnMap& map) {
    constexpr std::int64_t kMade = Isa::kWidth / kBytes * kBytes;
    const auto made = [&map](const std::uint8_t* row, std::int64_t i) {
        return Isa::average(widePixelsAt<Isa, kBytes>(row, map.offset + i, map.blend + i, false),
                            widePixelsAt<Isa, kBytes>(row, map.offset + i, map.blend + i, true));
    };
    std::int64_t i = 0;
    for (; i + Isa::kWidth <= map.length; i += kMade) {
        typename Isa::Vec v = made(upper, i);
        if constexpr (kAveraged) {
            v = Isa::average(v, made(lower, i));
        }
        Isa::store(target + i, v);
    }
    finishRow<Isa, kAveraged>(target, upper, lower, map, i);
}

// A 16-bit set's map is of bytes: pixels of 1 and 2 channels are gathered as pixels of 2 and 4
// bytes; those of 3 and 4 channels, past what a gathered word holds with its neighbour, as whole
// pixels of 6 and 8 bytes packed in a vector (gatherWidePixels).
template <InstructionSet Isa, bool kAveraged>
void gatherRows(std::uint8_t* target, const std::uint8_t* upper, const std::uint8_t* lower,
                const ColumnMap& map) {
    if constexpr (sizeof(SampleOf<Isa>) == 2) {
        if (map.channels == 2) {
            gatherRow<Isa, 2, kAveraged>(target, upper, lower, map);
        } else if (map.channels == 4) {
            gatherRow<Isa, 4, kAveraged>(target, upper, lower, map);
        } else if (map.channels == 6) {
            gatherWidePixels<Isa, 6, kAveraged>(target, upper, lower, map);
        } else {
            gatherWidePixels<Isa, 8, kAveraged>(target, upper, lower, map);
        }
        return;
    }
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
