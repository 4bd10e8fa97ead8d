// SPDX-License-Identifier: MIT
// The map form (Across::map): a row block by block through the column map's masks, the blocks
// near the row's end from a padded copy of it (so no window load reaches past the source) or with
// loads that stop at it, the last, partial block in a scratch block.
// Internal linkage on purpose, as in every header of kernels/forms: each kernel file gets its own
// copy built for its instruction set, and none can stand in for another's at link time.
#pragma once

#include <cstdint>
#include <cstring>

#include "kernels/forms/fetch_ahead.hpp"
#include "kernels/forms/instruction_set.hpp"
#include "kernels/forms/per_sample.hpp"
#include "kernels/forms/sample_range.hpp"
#include "map/column_map.hpp"

namespace scaling::detail {
namespace {

// Isa::resample for the sets whose lookUp picks from one window per group, a lane whose mask byte
// has its top bit set coming out 0: each window's samples looked up by the block's "take" and
// "take neighbour" masks, or-ed over the windows, and the two averaged; a block where nothing
// blends needs only the first.
template <InstructionSet Isa, bool kBlends>
typename Isa::Vec lookUpWindowsOf(const std::uint8_t* source, std::int64_t shift,
                                  const ShuffleBlock& block, const std::uint8_t* masks) {
    static_assert(Isa::kShape.groupsPerBlock <= 2, "ShuffleBlock holds two group bases");
    // The current window of each group (with one group, second goes unused).
    const std::uint8_t* first = source + (block.base[0] - shift);
    const std::uint8_t* second = source + (block.base[1] - shift);
    auto taken = Isa::zero();
    auto neighbours = Isa::zero();
    std::uint32_t w = 0;
    if constexpr (Isa::kShape.groupsPerBlock == 2) {
        // Two groups a block (AVX2): the first window (every block here has one) outside the
        // loop measured 1.1 to 1.4 times as fast (33 to 300 %); with one group, slower.
        const auto samples = loadGroups<Isa>(first, second);
        taken = Isa::lookUp(samples, Isa::load(masks));
        neighbours = kBlends ? Isa::lookUp(samples, Isa::load(masks + Isa::kWidth)) : taken;
        first += Isa::kShape.windowWidth;
        second += Isa::kShape.windowWidth;
        masks += 2 * Isa::kWidth;
        w = 1;
    }
    for (; w < block.windows; ++w) {
        const auto samples = loadGroups<Isa>(first, second);
        taken = Isa::bitwiseOr(taken, Isa::lookUp(samples, Isa::load(masks)));
        if (kBlends) {
            neighbours =
                Isa::bitwiseOr(neighbours, Isa::lookUp(samples, Isa::load(masks + Isa::kWidth)));
        }
        first += Isa::kShape.windowWidth;
        second += Isa::kShape.windowWidth;
        masks += 2 * Isa::kWidth;
    }
    return kBlends ? Isa::average(taken, neighbours) : taken;
}

template <InstructionSet Isa>
typename Isa::Vec lookUpWindows(const std::uint8_t* source, std::int64_t shift,
                                const ShuffleBlock& block, const std::uint8_t* masks) {
    return block.blends != 0 ? lookUpWindowsOf<Isa, true>(source, shift, block, masks)
                             : lookUpWindowsOf<Isa, false>(source, shift, block, masks);
}

// A block's kWidth samples: by Isa's own resample where it has one, else by lookUpWindows.
template <InstructionSet Isa>
typename Isa::Vec blockSamples(const std::uint8_t* source, std::int64_t shift,
                               const ShuffleBlock& block, const std::uint8_t* masks) {
    if constexpr (Isa::kOwnResample) {
        return Isa::resample(source, shift, block, masks);
    } else {
        return lookUpWindows<Isa>(source, shift, block, masks);
    }
}

// Target samples first .. first + count - 1 one by one (of the map's length, bytes for 16-bit
// samples: sample_range.hpp), for a block no lookup can make; with kBlending also blended[i] =
// averageSamples(upper[i], target[i]).
template <typename Sample, bool kBlending>
inline void resampleSampleBySample(std::uint8_t* target, const std::uint8_t* row,
                                   const ColumnMap& map, std::int64_t first, std::int64_t count,
                                   const std::uint8_t* upper, std::uint8_t* blended) {
    resampleRange<Sample>(target, row, map, first, first + count);
    if (kBlending) {
        averageRange<Sample>(blended, upper, target, first, first + count);
    }
}

// Block b of the map (Isa as above), blended as in resampleSampleBySample while the resampled
// block is still in a register.
template <InstructionSet Isa, bool kBlending>
inline void resampleBlock(std::uint8_t* target, const std::uint8_t* source, std::int64_t shift,
                          const ColumnMap& map, std::int64_t b, const std::uint8_t* masks,
                          const std::uint8_t* upper, std::uint8_t* blended) {
    const std::int64_t first = b * Isa::kWidth;
    const ShuffleBlock& block = map.blocks[b];
    if (block.windows == 0) {
        resampleSampleBySample<SampleOf<Isa>, kBlending>(target, source, map, first, Isa::kWidth,
                                                         upper, blended);
        return;
    }
    const auto samples = blockSamples<Isa>(source, shift, block, masks);
    Isa::store(target + first, samples);
    if (kBlending) {
        Isa::store(blended + first, Isa::average(Isa::load(upper + first), samples));
    }
}

// How far before the source's end the first block whose windows reach past it can start: its last
// group's windows (kMaxWindows at most) end past the source's end, and that group's base lies at
// most (groupsPerBlock - 1) group-to-group steps after the block's first. Each group spans fewer
// than windowsSpan samples, and the step from a group's last lane to the next group's first is at
// most one pixel's step, which a group of 16 or more lanes (several pixels of at most
// kMaxChannels channels) also spans: fewer than windowsSpan + kMaxChannels samples. A map of
// 16-bit samples' bytes has pixels of up to 2 * kMaxChannels bytes.
constexpr std::int64_t longestRowEnd(const BlockShape& shape) {
    const std::int64_t windowsSpan = std::int64_t{shape.windowWidth} * kMaxWindows;
    const std::int64_t groupToGroup = 2 * windowsSpan + 2 * kMaxChannels;
    return std::int64_t{shape.groupsPerBlock - 1} * groupToGroup + windowsSpan;
}

// The padded copy of a row's end that the blocks from map.safeBlocks on read their windows from,
// so that no window load reaches past the source; made when the first block that needs it comes.
// Declared without an initialiser, so that the samples are not zeroed for every row.
template <InstructionSet Isa>
struct RowEndCopy {
    // Loaded past the row's end but never picked by a mask.
    static constexpr std::int64_t kPastEnd = std::int64_t{Isa::kShape.windowWidth} * kMaxWindows;
    static constexpr std::int64_t kRoom = 2048;
    static_assert(longestRowEnd(Isa::kShape) + kPastEnd <= kRoom,
                  "the row's end from the first block reading past it fits the copy");

    alignas(64) std::uint8_t samples[kRoom];
    std::int64_t start = -1;  // the source sample copied to samples[0]; -1 before it is made

    // The copy (shifted by start) that block, at or past map.safeBlocks, reads its windows from.
    const std::uint8_t* windowsOf(const std::uint8_t* row, std::int64_t sourceLength,
                                  const ShuffleBlock& block) {
        if (start < 0) {
            start = block.base[0];
            const std::int64_t kept = sourceLength - start;
            // What the static_assert proves, told to the compiler, which then copies inline; the
            // undefined-behaviour sanitizer build checks it.
            if (kept > kRoom - kPastEnd) {
                __builtin_unreachable();
            }
            std::memcpy(samples, row + start, static_cast<std::size_t>(kept));
            // Zeroed so that nothing undefined is read.
            std::memset(samples + kept, 0, static_cast<std::size_t>(kPastEnd));
        }
        return samples;
    }
};

// Block b, with windows, of the row's end: the last, partial one made in a scratch block.
template <InstructionSet Isa, bool kBlending>
void resampleEndBlock(std::uint8_t* target, const std::uint8_t* source, std::int64_t shift,
                      const ColumnMap& map, std::int64_t b, std::int64_t count,
                      const std::uint8_t* masks, const std::uint8_t* upper, std::uint8_t* blended) {
    if (count == Isa::kWidth) {
        resampleBlock<Isa, kBlending>(target, source, shift, map, b, masks, upper, blended);
        return;
    }
    alignas(64) std::uint8_t scratch[Isa::kWidth];
    const std::int64_t first = b * Isa::kWidth;
    Isa::store(scratch, blockSamples<Isa>(source, shift, map.blocks[b], masks));
    std::memcpy(target + first, scratch, static_cast<std::size_t>(count));
    if (kBlending) {
        averageRange<SampleOf<Isa>>(blended, upper, target, first, first + count);
    }
}

// Block b, with windows, of the row's end for an Isa with kLoadsWithinLength: its loads and
// stores stop at the row's end by themselves, so no copy is needed.
template <InstructionSet Isa, bool kBlending>
void resampleEndBlockWithin(std::uint8_t* target, const std::uint8_t* row, const ColumnMap& map,
                            std::int64_t b, std::int64_t count, const std::uint8_t* masks,
                            const std::uint8_t* upper, std::uint8_t* blended) {
    const std::int64_t first = b * Isa::kWidth;
    const auto samples = Isa::resampleWithin(row, map.sourceLength, map.blocks[b], masks);
    Isa::storePart(target + first, samples, count);
    if (kBlending) {
        Isa::storePart(blended + first, Isa::average(Isa::loadPart(upper + first, count), samples),
                       count);
    }
}

// The blocks near the row's end, whose windows could reach past the source, and the last,
// partial block: kept out of the main loop so that it stays small.
template <InstructionSet Isa, bool kBlending>
void resampleRowEnd(std::uint8_t* target, const std::uint8_t* row, const ColumnMap& map,
                    std::int64_t firstBlock, const std::uint8_t* masks, const std::uint8_t* upper,
                    std::uint8_t* blended) {
    [[maybe_unused]] RowEndCopy<Isa> rowEnd;
    for (std::int64_t b = firstBlock; b < map.blockCount; ++b) {
        const ShuffleBlock& block = map.blocks[b];
        const std::int64_t first = b * Isa::kWidth;
        const std::int64_t count =
            map.length - first < Isa::kWidth ? map.length - first : Isa::kWidth;
        if (block.windows == 0) {
            resampleSampleBySample<SampleOf<Isa>, kBlending>(target, row, map, first, count, upper,
                                                             blended);
        } else if constexpr (Isa::kLoadsWithinLength) {
            resampleEndBlockWithin<Isa, kBlending>(target, row, map, b, count, masks, upper,
                                                   blended);
        } else {
            const std::uint8_t* source = row;
            std::int64_t shift = 0;
            if (b >= map.safeBlocks) {
                source = rowEnd.windowsOf(row, map.sourceLength, block);
                shift = rowEnd.start;
            }
            resampleEndBlock<Isa, kBlending>(target, source, shift, map, b, count, masks, upper,
                                             blended);
        }
        masks += block.windows * 2 * Isa::kWidth;
    }
}

// RowKernels::resampleAveraged: block by block, both rows looked up with the block's masks while
// they are loaded once, and only the average stored. The blocks whose windows could reach past
// the source, sample by sample.
template <InstructionSet Isa, bool kFetch>
void resampleAveragedBlocks(std::uint8_t* target, const std::uint8_t* upper,
                            const std::uint8_t* lower, const ColumnMap& map) {
    const std::int64_t wholeBlocks = map.length / Isa::kWidth;
    const std::int64_t mainBlocks = wholeBlocks < map.safeBlocks ? wholeBlocks : map.safeBlocks;
    const std::uint8_t* masks = map.masks;
    for (std::int64_t b = 0; b < mainBlocks; ++b) {
        const ShuffleBlock& block = map.blocks[b];
        const std::int64_t first = b * Isa::kWidth;
        fetchAhead<kFetch>(upper + block.base[0]);
        fetchAhead<kFetch>(lower + block.base[0]);
        fetchForWrite<kFetch>(target + first);
        if (block.windows == 0) {
            averageResampledRange<SampleOf<Isa>>(target, upper, lower, map, first,
                                                 first + Isa::kWidth);
        } else {
            Isa::store(target + first, Isa::average(blockSamples<Isa>(upper, 0, block, masks),
                                                    blockSamples<Isa>(lower, 0, block, masks)));
        }
        masks += block.windows * 2 * Isa::kWidth;
    }
    averageResampledRange<SampleOf<Isa>>(target, upper, lower, map, mainBlocks * Isa::kWidth,
                                         map.length);
}

// The rows past the cache in a function of their own: both loops inlined into one moved the
// loop of the rows in it and measured 2-8 % slower there (four channels at 52-92 %).
template <InstructionSet Isa>
[[gnu::noinline]] void resampleAveragedFetchingWith(std::uint8_t* target, const std::uint8_t* upper,
                                                    const std::uint8_t* lower,
                                                    const ColumnMap& map) {
    resampleAveragedBlocks<Isa, true>(target, upper, lower, map);
}

template <InstructionSet Isa>
void resampleAveragedWith(std::uint8_t* target, const std::uint8_t* upper,
                          const std::uint8_t* lower, const ColumnMap& map) {
    if (map.fetchesAhead) {
        resampleAveragedFetchingWith<Isa>(target, upper, lower, map);
        return;
    }
    resampleAveragedBlocks<Isa, false>(target, upper, lower, map);
}

// A whole row, block by block (Isa as for resampleBlock).
template <InstructionSet Isa, bool kBlending, bool kFetch>
void resampleBlocksOf(std::uint8_t* target, const std::uint8_t* row, const ColumnMap& map,
                      const std::uint8_t* upper, std::uint8_t* blended) {
    const std::int64_t wholeBlocks = map.length / Isa::kWidth;
    const std::int64_t mainBlocks = wholeBlocks < map.safeBlocks ? wholeBlocks : map.safeBlocks;
    const std::uint8_t* masks = map.masks;
    for (std::int64_t b = 0; b < mainBlocks; ++b) {
        fetchAhead<kFetch>(row + map.blocks[b].base[0]);
        fetchForWrite<kFetch>(target + b * Isa::kWidth);
        resampleBlock<Isa, kBlending>(target, row, 0, map, b, masks, upper, blended);
        masks += map.blocks[b].windows * 2 * Isa::kWidth;
    }
    resampleRowEnd<Isa, kBlending>(target, row, map, mainBlocks, masks, upper, blended);
}

// As for resampleAveragedFetchingWith.
template <InstructionSet Isa, bool kBlending>
[[gnu::noinline]] void resampleFetchingBlocks(std::uint8_t* target, const std::uint8_t* row,
                                              const ColumnMap& map, const std::uint8_t* upper,
                                              std::uint8_t* blended) {
    resampleBlocksOf<Isa, kBlending, true>(target, row, map, upper, blended);
}

template <InstructionSet Isa, bool kBlending>
void resampleBlocks(std::uint8_t* target, const std::uint8_t* row, const ColumnMap& map,
                    const std::uint8_t* upper, std::uint8_t* blended) {
    if (map.fetchesAhead) {
        resampleFetchingBlocks<Isa, kBlending>(target, row, map, upper, blended);
        return;
    }
    resampleBlocksOf<Isa, kBlending, false>(target, row, map, upper, blended);
}

// The row operations of RowKernels for one Isa; each kernel file instantiates them with its own.
template <InstructionSet Isa>
void resampleWith(std::uint8_t* target, const std::uint8_t* row, const ColumnMap& map) {
    resampleBlocks<Isa, false>(target, row, map, nullptr, nullptr);
}

template <InstructionSet Isa>
void resampleBlendingWith(std::uint8_t* target, const std::uint8_t* row, const ColumnMap& map,
                          const std::uint8_t* upper, std::uint8_t* blended) {
    resampleBlocks<Isa, true>(target, row, map, upper, blended);
}

}  // namespace
}  // namespace scaling::detail
