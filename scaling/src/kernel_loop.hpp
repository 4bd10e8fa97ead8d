// SPDX-License-Identifier: MIT
// What every vector kernel shares: walking a row block by block, the blocks near the row's end
// read from a padded copy of it (so no window load reaches past the source), the last, partial
// block made in a scratch block, and sample-by-sample code for blocks no shuffle can do.
// Internal linkage on purpose: each kernel file gets its own copy built for its instruction set,
// and none can stand in for another's at link time.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "column_map.hpp"
#include "copy_loop.hpp"
#include "height_only_loop.hpp"
#include "row_kernels.hpp"
#include "sample_mean.hpp"
#include "sample_words.hpp"

namespace scaling::detail {
namespace {

// Target sample i of a row by the column map's offset and blend.
inline std::uint8_t resampledSample(const std::uint8_t* row, const std::uint32_t* offset,
                                    const std::uint8_t* blend, std::int64_t i) {
    // blend is 0 or the channel count: an unblended sample is averaged with itself.
    return meanOf(row[offset[i]], row[offset[i] + blend[i]]);
}

// A byte store per sample: inside the vector kernels GCC 12 warns falsely about writeSamples.
inline void resampleSamples(std::uint8_t* target, const std::uint8_t* row,
                            const std::uint32_t* offset, const std::uint8_t* blend,
                            std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) {
        target[i] = resampledSample(row, offset, blend, i);
    }
}

inline void averageSamplesFrom(std::uint8_t* target, const std::uint8_t* a, const std::uint8_t* b,
                               std::int64_t first, std::int64_t end) {
    for (std::int64_t i = first; i < end; ++i) {
        target[i] = meanOf(a[i], b[i]);
    }
}

// Target samples first .. end - 1 of a reduction by a whole stride of pixels of `channels`
// samples: channel c of pixel t is channel c of source pixel t * stride (target[i] =
// row[i * stride] for one channel); with kBlending also blended[i], as in resampleBlending (upper
// read before blended is written).
template <bool kBlending>
inline void decimateSamples(std::uint8_t* target, const std::uint8_t* row, std::int64_t stride,
                            std::int64_t channels, std::int64_t first, std::int64_t end,
                            const std::uint8_t* upper, std::uint8_t* blended) {
    if (channels == 1) {
        writeSamples(target, first, end, [&](std::int64_t i) { return row[i * stride]; });
    } else {
        // first and end are whole pixels: a pixel's samples copied at a time.
        const auto copyPixels = [&](auto pixelBytes) {
            constexpr std::int64_t kBytes = decltype(pixelBytes)::value;
            for (std::int64_t i = first; i < end; i += kBytes) {
                std::memcpy(target + i, row + i * stride, kBytes);
            }
        };
        if (channels == 4) {
            copyPixels(std::integral_constant<std::int64_t, 4>{});
        } else if (channels == 2) {
            copyPixels(std::integral_constant<std::int64_t, 2>{});
        } else {
            copyPixels(std::integral_constant<std::int64_t, 3>{});
        }
    }
    if (kBlending) {
        averageSamplesFrom(blended, upper, target, first, end);
    }
}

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

// Target pixels 2 * first .. 2 * sourcePixels - 1 of an exact doubling of pixels of `channels`
// samples: 2i from source pixel i, 2i + 1 the average of i and i + 1, the last two the last
// source pixel; blended as in decimateSamples.
template <bool kBlending>
inline void doubleSamples(std::uint8_t* target, const std::uint8_t* row, std::int64_t first,
                          std::int64_t sourcePixels, std::int64_t channels,
                          const std::uint8_t* upper, std::uint8_t* blended) {
    for (std::int64_t i = first; i + 1 < sourcePixels; ++i) {
        for (std::int64_t c = 0; c < channels; ++c) {
            const unsigned here = row[i * channels + c];
            target[2 * i * channels + c] = static_cast<std::uint8_t>(here);
            target[(2 * i + 1) * channels + c] = meanOf(here, row[(i + 1) * channels + c]);
        }
    }
    for (std::int64_t c = 0; c < channels; ++c) {
        const std::uint8_t last = row[(sourcePixels - 1) * channels + c];
        target[(2 * sourcePixels - 2) * channels + c] = last;
        target[(2 * sourcePixels - 1) * channels + c] = last;
    }
    if (kBlending) {
        averageSamplesFrom(blended, upper, target, 2 * first * channels,
                           2 * sourcePixels * channels);
    }
}

// Isa, the vector operations of one instruction set. Every kernel template below requires
// InstructionSet, so a set that lacks an operation, or has one of another shape, fails to compile
// with the requirement it misses named. What the sets must all have: kShape (the BlockShape its
// column maps are built with), kWidth (kShape.blockWidth(), target samples per block), a vector
// type Vec of kWidth samples, load(p) and store(p, v) (unaligned) and average(a, b) (truncating).
template <typename Isa>
concept VectorBasics = requires(const std::uint8_t* p, std::uint8_t* q, typename Isa::Vec v) {
    { Isa::kShape } -> std::convertible_to<BlockShape>;
    requires Isa::kWidth == Isa::kShape.blockWidth();
    { Isa::load(p) } -> std::same_as<typename Isa::Vec>;
    { Isa::store(q, v) } -> std::same_as<void>;
    { Isa::average(v, v) } -> std::same_as<typename Isa::Vec>;
    { Isa::kLoadsWithinLength } -> std::convertible_to<bool>;
};

// A block's kWidth samples by the set's own lookup: group g's first window starts at
// source + block.base[g] - shift, and the block reads block.windows windows and their masks.
template <typename Isa>
concept OwnResample = requires(const std::uint8_t* p, std::int64_t shift, const ShuffleBlock& b) {
    { Isa::resample(p, shift, b, p) } -> std::same_as<typename Isa::Vec>;
};

// Two groups per block (an AVX2 block, one per 128-bit lane): group 0 from the 16 samples at
// first, group 1 from those at second.
template <typename Isa>
concept LoadsGroups = Isa::kShape.groupsPerBlock == 1 || requires(const std::uint8_t* p) {
    { Isa::loadTwoGroups(p, p) } -> std::same_as<typename Isa::Vec>;
};

// The windows' lookup that lookUpWindows makes a block with: lookUp(samples, masks) picks from one
// window per group, a lane whose mask byte has its top bit set coming out 0; zero() and
// either(a, b) (bitwise or) gather the windows.
template <typename Isa>
concept WindowLookUp = LoadsGroups<Isa> && requires(typename Isa::Vec v) {
    { Isa::zero() } -> std::same_as<typename Isa::Vec>;
    { Isa::either(v, v) } -> std::same_as<typename Isa::Vec>;
    { Isa::lookUp(v, v) } -> std::same_as<typename Isa::Vec>;
};

// With kLoadsWithinLength the row's end is made from the row itself: resampleWithin(row, length,
// block, masks) loads nothing at or past row + length, and loadPart(p, count) and
// storePart(p, v, count) touch only the first count bytes at p. Without it, from a padded copy.
template <typename Isa>
concept RowEndWithin =
    !Isa::kLoadsWithinLength || requires(const std::uint8_t* p, std::uint8_t* q, std::int64_t n,
                                         const ShuffleBlock& b, typename Isa::Vec v) {
    { Isa::resampleWithin(p, n, b, p) } -> std::same_as<typename Isa::Vec>;
    { Isa::loadPart(p, n) } -> std::same_as<typename Isa::Vec>;
    { Isa::storePart(q, v, n) } -> std::same_as<void>;
};

// resamplePeriods makes a periodic map a group at a time, from windows of
// kShape.windowWidth samples: by the set's own loadPeriodWindow(p) and lookUpPeriod(window, masks)
// (the window's samples by the low 7 bits of each mask byte), with loadPeriodWindowPart(p, count)
// for a set with kLoadsWithinLength; or by lookUp as above, one window per group, and with two
// groups per block groupMasks(16 bytes) (both groups' masks) and storeGroups(p, v, stride) (the
// second group's 16 bytes stride bytes after the first's).
template <typename Isa>
concept OwnPeriodWindow = requires(const std::uint8_t* p, std::int64_t n, typename Isa::Vec v) {
    { Isa::lookUpPeriod(Isa::loadPeriodWindow(p), v) } -> std::same_as<typename Isa::Vec>;
    { Isa::lookUpPeriod(Isa::loadPeriodWindowPart(p, n), v) } -> std::same_as<typename Isa::Vec>;
};

template <typename Isa>
concept PeriodicGroups = (OwnPeriodWindow<Isa> && Isa::kShape.groupsPerBlock == 1) ||
                         (WindowLookUp<Isa> && (Isa::kShape.groupsPerBlock == 1 ||
                                                requires(const std::uint8_t* p, std::uint8_t* q,
                                                         std::int64_t n, typename Isa::Vec v) {
                                                    {
                                                        Isa::groupMasks(p)
                                                        } -> std::same_as<typename Isa::Vec>;
                                                    {
                                                        Isa::storeGroups(q, v, n)
                                                        } -> std::same_as<void>;
                                                }));

// decimate<k, kBytes>(p) for k = 2, 3, 4 and pixels of kBytes = 1, 2, 4 samples: the kWidth
// samples of pixels 0, k, 2k ... from p (p[0], p[k], ... for one sample).
template <typename Isa, int kStride>
concept DecimatesBy = requires(const std::uint8_t* p) {
    { Isa::template decimate<kStride, 1>(p) } -> std::same_as<typename Isa::Vec>;
    { Isa::template decimate<kStride, 2>(p) } -> std::same_as<typename Isa::Vec>;
    { Isa::template decimate<kStride, 4>(p) } -> std::same_as<typename Isa::Vec>;
};

// interleaveLow<kBytes>(a, b) and interleaveHigh<kBytes>(a, b) for kBytes = 1, 2, 4: the first and
// second kWidth samples of a's first kBytes, b's first kBytes, a's next kBytes ...
template <typename Isa, int kBytes>
concept InterleavesBy = requires(typename Isa::Vec v) {
    { Isa::template interleaveLow<kBytes>(v, v) } -> std::same_as<typename Isa::Vec>;
    { Isa::template interleaveHigh<kBytes>(v, v) } -> std::same_as<typename Isa::Vec>;
};

template <typename Isa>
concept InstructionSet = VectorBasics<Isa> &&
    (OwnResample<Isa> || WindowLookUp<Isa>)&&RowEndWithin<Isa>&& PeriodicGroups<Isa>&& DecimatesBy<
        Isa,
        2>&& DecimatesBy<Isa,
                         3>&& DecimatesBy<Isa,
                                          4>&& InterleavesBy<Isa,
                                                             1>&& InterleavesBy<Isa,
                                                                                2>&& InterleavesBy<Isa,
                                                                                                   4>;

// The block's groups from the 16 samples at first and, with two groups, at second; one group is a
// single vector load.
template <InstructionSet Isa>
auto loadGroups(const std::uint8_t* first, const std::uint8_t* second) {
    if constexpr (Isa::kShape.groupsPerBlock == 1) {
        return Isa::load(first);
    } else {
        return Isa::loadTwoGroups(first, second);
    }
}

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
    for (std::uint32_t w = 0; w < block.windows; ++w) {
        const auto samples = loadGroups<Isa>(first, second);
        taken = Isa::either(taken, Isa::lookUp(samples, Isa::load(masks)));
        if (kBlends) {
            neighbours =
                Isa::either(neighbours, Isa::lookUp(samples, Isa::load(masks + Isa::kWidth)));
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
typename Isa::Vec resampledBlock(const std::uint8_t* source, std::int64_t shift,
                                 const ShuffleBlock& block, const std::uint8_t* masks) {
    if constexpr (OwnResample<Isa>) {
        return Isa::resample(source, shift, block, masks);
    } else {
        return lookUpWindows<Isa>(source, shift, block, masks);
    }
}

// Target samples first .. first + count - 1 one by one, for a block no lookup can make; with
// kBlending also blended[i] = averageSamples(upper[i], target[i]).
template <bool kBlending>
inline void resampleSampleBySample(std::uint8_t* target, const std::uint8_t* row,
                                   const ColumnMap& map, std::int64_t first, std::int64_t count,
                                   const std::uint8_t* upper, std::uint8_t* blended) {
    resampleSamples(target + first, row, map.offset + first, map.blend + first, count);
    if (kBlending) {
        averageSamplesFrom(blended, upper, target, first, first + count);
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
        resampleSampleBySample<kBlending>(target, source, map, first, Isa::kWidth, upper, blended);
        return;
    }
    const auto samples = resampledBlock<Isa>(source, shift, block, masks);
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
// kMaxChannels channels) also spans: fewer than windowsSpan + kMaxChannels samples.
constexpr std::int64_t longestRowEnd(const BlockShape& shape) {
    const std::int64_t windowsSpan = std::int64_t{shape.windowWidth} * kMaxWindows;
    const std::int64_t groupToGroup = 2 * windowsSpan + kMaxChannels;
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
    Isa::store(scratch, resampledBlock<Isa>(source, shift, map.blocks[b], masks));
    std::memcpy(target + first, scratch, static_cast<std::size_t>(count));
    if (kBlending) {
        averageSamplesFrom(blended, upper, target, first, first + count);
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
            resampleSampleBySample<kBlending>(target, row, map, first, count, upper, blended);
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

template <InstructionSet Isa>
void averageWith(std::uint8_t* target, const std::uint8_t* a, const std::uint8_t* b,
                 std::int64_t length) {
    std::int64_t i = 0;
    for (; i + Isa::kWidth <= length; i += Isa::kWidth) {
        Isa::store(target + i, Isa::average(Isa::load(a + i), Isa::load(b + i)));
    }
    averageSamplesFrom(target, a, b, i, length);
}

// The groups of resamplePeriods are a block's groups.
template <InstructionSet Isa>
auto groupMasks(const std::uint8_t* masks) {
    if constexpr (Isa::kShape.groupsPerBlock == 1) {
        return Isa::load(masks);
    } else {
        return Isa::groupMasks(masks);
    }
}

template <InstructionSet Isa, typename Vec>
void storeGroups(std::uint8_t* p, Vec v, std::int64_t stride) {
    if constexpr (Isa::kShape.groupsPerBlock == 1) {
        Isa::store(p, v);
    } else {
        Isa::storeGroups(p, v, stride);
    }
}

// Target samples first .. end - 1 as the average of rows upper and lower, each resampled, one
// sample at a time: for the blocks no lookup makes and the row's end.
inline void averageResampledSamples(std::uint8_t* target, const std::uint8_t* upper,
                                    const std::uint8_t* lower, const ColumnMap& map,
                                    std::int64_t first, std::int64_t end) {
    for (std::int64_t i = first; i < end; ++i) {
        target[i] = meanOf(resampledSample(upper, map.offset, map.blend, i),
                           resampledSample(lower, map.offset, map.blend, i));
    }
}

// A group's window of the row from p: the set's own, or the block's groups, the second `sources`
// samples after the first.
template <InstructionSet Isa>
auto periodWindow(const std::uint8_t* p, std::int64_t sources) {
    if constexpr (OwnPeriodWindow<Isa>) {
        return Isa::loadPeriodWindow(p);
    } else {
        return loadGroups<Isa>(p, p + sources);
    }
}

template <InstructionSet Isa, typename Window>
typename Isa::Vec lookUpPeriod(const Window& window, typename Isa::Vec masks) {
    if constexpr (OwnPeriodWindow<Isa>) {
        return Isa::lookUpPeriod(window, masks);
    } else {
        return Isa::lookUp(window, masks);
    }
}

// A row whose pattern repeats within a window (map.periodic): a block's groups of lanes at a
// time, group g read from the window at row + p + g * sources and stored at target + t + g *
// outputs, the masks in registers; each group's lanes past `outputs` are garbage that the next
// group's store overwrites (what Isa needs: PeriodicGroups). The groups left at the row's end with
// loads and stores that stop at it where Isa has them (kLoadsWithinLength), else from padded
// copies of the row's end (one by one only past their room, which no pattern of 16 lanes needs).
// With lower, the average of row and lower, each resampled, in the same pass.
template <InstructionSet Isa, bool kBlends>
void resamplePeriodsOf(std::uint8_t* target, const std::uint8_t* row, const ColumnMap& map,
                       const std::uint8_t* lower) {
    constexpr std::int64_t kGroups = Isa::kShape.groupsPerBlock;
    const std::int64_t outputs = map.periodic.outputs;
    const std::int64_t sources = map.periodic.sources;
    const auto take = groupMasks<Isa>(map.periodic.take);
    const auto takeNeighbour = groupMasks<Isa>(map.periodic.takeNeighbour);
    // A group's samples: with kBlends the average of what the two masks pick, else what take does.
    const auto resampled = [&](const auto& window) {
        const auto taken = lookUpPeriod<Isa>(window, take);
        return kBlends ? Isa::average(taken, lookUpPeriod<Isa>(window, takeNeighbour)) : taken;
    };
    const auto window = [&](const std::uint8_t* at) { return periodWindow<Isa>(at, sources); };
    // The group of the windows `load` makes at p of row and, where there is one, of lower.
    const auto groupAt = [&](auto load, const std::uint8_t* from, const std::uint8_t* lowerFrom,
                             std::int64_t at) {
        auto made = resampled(load(from + at));
        if (lower != nullptr) {
            made = Isa::average(made, resampled(load(lowerFrom + at)));
        }
        return made;
    };
    const auto put = [&](std::uint8_t* at, auto samples) {
        storeGroups<Isa>(at, samples, outputs);
    };
    // The last group's window stays inside the row, and its store inside the target.
    const std::int64_t readReach = (kGroups - 1) * sources + Isa::kShape.windowWidth;
    const std::int64_t writeReach = (kGroups - 1) * outputs + Isa::kShape.groupWidth;
    // In locals: the stores through target could otherwise alias the map's fields.
    const std::int64_t sourceLength = map.sourceLength;
    const std::int64_t length = map.length;
    const std::int64_t readEnd = sourceLength - readReach;
    const std::int64_t writeEnd = length - writeReach;
    std::int64_t t = 0;
    std::int64_t p = 0;
    for (; p <= readEnd && t <= writeEnd; t += kGroups * outputs, p += kGroups * sources) {
        put(target + t, groupAt(window, row, lower, p));
    }
    if constexpr (OwnPeriodWindow<Isa> && Isa::kLoadsWithinLength) {
        for (; t < length; t += outputs, p += sources) {
            const auto windowPart = [&](const std::uint8_t* at) {
                return Isa::loadPeriodWindowPart(at, sourceLength - p);
            };
            Isa::storePart(target + t, groupAt(windowPart, row, lower, p),
                           std::min(outputs, length - t));
        }
        return;
    } else {
        // The groups left, from zero-padded copies of the rows' ends into scratch: one by one they
        // took up to half the time of a 640-sample row at 75 %.
        constexpr std::int64_t kRoom = 512;
        const std::int64_t kept = sourceLength - p;
        const std::int64_t left = length - t;
        if (kept + readReach <= kRoom && left + writeReach <= kRoom) {
            alignas(64) std::uint8_t rowEnd[kRoom];
            alignas(64) std::uint8_t lowerEnd[kRoom];
            alignas(64) std::uint8_t made[kRoom];
            const auto copyEnd = [&](std::uint8_t* end, const std::uint8_t* from) {
                std::memcpy(end, from + p, static_cast<std::size_t>(kept));
                std::memset(end + kept, 0, static_cast<std::size_t>(readReach));
            };
            copyEnd(rowEnd, row);
            if (lower != nullptr) {
                copyEnd(lowerEnd, lower);
            }
            // Each group's first sample lies inside the copy, so its window ends within kRoom.
            for (std::int64_t u = 0, q = 0; u < left;
                 u += kGroups * outputs, q += kGroups * sources) {
                put(made + u, groupAt(window, rowEnd, lowerEnd, q));
            }
            std::memcpy(target + t, made, static_cast<std::size_t>(left));
            return;
        }
    }
    if (lower != nullptr) {
        averageResampledSamples(target, row, lower, map, t, length);
    } else {
        resampleSamples(target + t, row, map.offset + t, map.blend + t, length - t);
    }
}

// Not inlined: in the block loop's function it cost the other rows 3-8 % (AVX-512 VBMI, 101-300 %).
template <InstructionSet Isa>
[[gnu::noinline]] void resamplePeriods(std::uint8_t* target, const std::uint8_t* row,
                                       const ColumnMap& map, const std::uint8_t* lower = nullptr) {
    if (map.periodic.blends) {
        resamplePeriodsOf<Isa, true>(target, row, map, lower);
    } else {
        resamplePeriodsOf<Isa, false>(target, row, map, lower);
    }
}

// RowKernels::resampleAveraged: block by block, both rows looked up with the block's masks while
// they are loaded once, and only the average stored. The blocks whose windows could reach past
// the source, sample by sample.
template <InstructionSet Isa>
void resampleAveragedWith(std::uint8_t* target, const std::uint8_t* upper,
                          const std::uint8_t* lower, const ColumnMap& map) {
    const std::int64_t wholeBlocks = map.length / Isa::kWidth;
    const std::int64_t mainBlocks = wholeBlocks < map.safeBlocks ? wholeBlocks : map.safeBlocks;
    const std::uint8_t* masks = map.masks;
    for (std::int64_t b = 0; b < mainBlocks; ++b) {
        const ShuffleBlock& block = map.blocks[b];
        const std::int64_t first = b * Isa::kWidth;
        if (block.windows == 0) {
            averageResampledSamples(target, upper, lower, map, first, first + Isa::kWidth);
        } else {
            Isa::store(target + first, Isa::average(resampledBlock<Isa>(upper, 0, block, masks),
                                                    resampledBlock<Isa>(lower, 0, block, masks)));
        }
        masks += block.windows * 2 * Isa::kWidth;
    }
    averageResampledSamples(target, upper, lower, map, mainBlocks * Isa::kWidth, map.length);
}

// A whole row, block by block (Isa as for resampleBlock).
template <InstructionSet Isa, bool kBlending>
void resampleBlocks(std::uint8_t* target, const std::uint8_t* row, const ColumnMap& map,
                    const std::uint8_t* upper, std::uint8_t* blended) {
    const std::int64_t wholeBlocks = map.length / Isa::kWidth;
    const std::int64_t mainBlocks = wholeBlocks < map.safeBlocks ? wholeBlocks : map.safeBlocks;
    const std::uint8_t* masks = map.masks;
    for (std::int64_t b = 0; b < mainBlocks; ++b) {
        resampleBlock<Isa, kBlending>(target, row, 0, map, b, masks, upper, blended);
        masks += map.blocks[b].windows * 2 * Isa::kWidth;
    }
    resampleRowEnd<Isa, kBlending>(target, row, map, mainBlocks, masks, upper, blended);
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

// The periodic forms (Across::periodicMap): a group of periods at a time.
template <InstructionSet Isa>
void resamplePeriodicWith(std::uint8_t* target, const std::uint8_t* row, const ColumnMap& map) {
    resamplePeriods<Isa>(target, row, map);
}

template <InstructionSet Isa>
void resamplePeriodicBlendingWith(std::uint8_t* target, const std::uint8_t* row,
                                  const ColumnMap& map, const std::uint8_t* upper,
                                  std::uint8_t* blended) {
    // The blend in a second pass: a group's store reaches past its samples, which could overwrite
    // samples of upper not yet read where blended is upper.
    resamplePeriods<Isa>(target, row, map);
    averageWith<Isa>(blended, upper, target, map.length);
}

template <InstructionSet Isa>
void resampleAveragedPeriodicWith(std::uint8_t* target, const std::uint8_t* upper,
                                  const std::uint8_t* lower, const ColumnMap& map) {
    resamplePeriods<Isa>(target, upper, map, lower);
}

// Calls block(i) for i = 0, kWidth, 2 * kWidth ... while a block fits before end, then, where
// mayOverlap, once more for the block ending at end, over samples already made (with the same
// values; not where a blend is written over upper, which that block would read again). Returns
// where what the blocks made ends.
template <std::int64_t kWidth, typename Block>
std::int64_t blocksUpTo(std::int64_t end, bool mayOverlap, Block block) {
    std::int64_t i = 0;
    for (; i + kWidth <= end; i += kWidth) {
        block(i);
    }
    if (i < end && end >= kWidth && mayOverlap) {
        block(end - kWidth);
        i = end;
    }
    return i;
}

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
    decimateSamples<kBlending>(target, row, kStride, kChannels, i, length, upper, blended);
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
            decimateSamples<kBlending>(target, row, stride, kChannels, 0, length, upper, blended);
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
            decimateSamples<kBlending>(target, row, stride, channels, 0, length, upper, blended);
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
    doubleSamples<kBlending>(target, row, i / kChannels, sourcePixels, kChannels, upper, blended);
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
            doubleSamples<kBlending>(target, row, 0, sourcePixels, channels, upper, blended);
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

// CopyIsa, the loads and stores of the copies (copy_loop.hpp): Isa's own unless the set copies
// in vectors of another width.
template <InstructionSet Isa, typename CopyIsa = Isa>
RowKernels vectorKernels() {
    return {.shape = Isa::kShape,
            .usesMasks = true,
            .resample = &resampleWith<Isa>,
            .resampleBlending = &resampleBlendingWith<Isa>,
            .decimate = &decimateWith<Isa>,
            .decimateBlending = &decimateBlendingWith<Isa>,
            .doubleRow = &doubleRowWith<Isa>,
            .doubleRowBlending = &doubleRowBlendingWith<Isa>,
            .resampleAveraged = &resampleAveragedWith<Isa>,
            .resamplePeriodic = &resamplePeriodicWith<Isa>,
            .resamplePeriodicBlending = &resamplePeriodicBlendingWith<Isa>,
            .resampleAveragedPeriodic = &resampleAveragedPeriodicWith<Isa>,
            .average = &averageWith<Isa>,
            .copy = &copyWith<CopyIsa>,
            .scaleHeightOnly = &scaleHeightOnlyWith<Isa>};
}

}  // namespace
}  // namespace scaling::detail
