// SPDX-License-Identifier: MIT
// The horizontal stepping of one row, worked out once and applied to many: per target sample the
// source sample it starts from and whether it is averaged with the next one, plus, for the vector
// kernels, byte-shuffle masks over source windows.
#pragma once

#include <cstdint>

#include "scaling/image.hpp"
#include "walk/stepping.hpp"

namespace scaling::detail {

// Source windows one group of target samples may span; a group spanning more (a reduction to
// below about a quarter) is done sample by sample.
inline constexpr int kMaxWindows = 4;

// How a vector kernel cuts a row: blocks of groupsPerBlock groups of groupWidth target samples;
// each group looks its samples up in windows of windowWidth consecutive source samples (at most
// 128, so that a place in a window leaves the top bit of a mask byte free).
struct BlockShape {
    int groupWidth;
    int groupsPerBlock;
    int windowWidth;
    // One group per block, and a block whose samples all lie within groupWidth samples of its
    // base may be "paired": looked up in one table of those samples followed by their averages
    // with the sample after each, with one lookup.
    bool pairs;
    constexpr int blockWidth() const { return groupWidth * groupsPerBlock; }
};

struct ShuffleBlock {
    std::uint32_t base[2];  // the first source sample of each group's first window
    // Windows to walk; 0 when the group spans more than kMaxWindows and the block is done
    // sample by sample.
    std::uint32_t windows;
    // A paired block (see BlockShape): the distance from a sample to the one it is averaged with
    // (the map's channels); 0 for any other block. Its one mask holds each lane's place, plus
    // groupWidth when it blends; it reads up to base + groupWidth - 1 + paired.
    std::uint32_t paired;
    // 0 when no lane of the block blends: its "take neighbour" masks then equal its "take" ones,
    // and the block is what "take" picks, with no second lookup and no average.
    std::uint32_t blends;
};

// A row of pixels of several interleaved channels is mapped sample by sample: channel c of target
// pixel t is target sample t * channels + c, taken from source sample s * channels + c and averaged
// with the one `channels` samples after it, so the kernels need not know about pixels at all. For
// a set that maps bytes (RowKernels::mapsBytes) its samples are the row's bytes, a 16-bit sample's
// two bytes two channels.
struct ColumnMap {
    Stepping
        stepping{};  // in pixels; set by a plan, for the in-place blend and the walking kernels
    std::int64_t channels = 1;
    std::int64_t sourceLength = 0;  // samples: source pixels times channels
    std::int64_t length = 0;        // target samples described
    // Per target sample, padded to whole blocks (the padding repeats the last sample): its source
    // sample, and the distance to the one it is averaged with (channels), or 0.
    std::uint32_t* offset = nullptr;
    std::uint8_t* blend = nullptr;
    BlockShape shape{16, 1, 16, false};
    bool usesMasks = true;  // false: only offset and blend are filled, for per-sample kernels
    // The images outgrow the cache: the map form asks for the source ahead of its loads and for
    // the target lines ahead of its stores (kernels/forms/fetch_ahead.hpp), where the
    // processor's own prefetch falls behind. The pixel form measured no faster so.
    bool fetchesAhead = false;
    std::int64_t blockCount = 0;  // ceil(length / blockWidth)
    // Blocks before this one read only inside the source, with whole windows; the rest read
    // their windows from a padded copy of the row's end, or with loads that stop at it.
    std::int64_t safeBlocks = 0;
    ShuffleBlock* blocks = nullptr;
    // Block after block, window after window: a "take" then a "take neighbour" mask of blockWidth
    // bytes each. In "take" a lane holds the place of its source sample in the window, in "take
    // neighbour" the place of the sample it is averaged with (itself when it does not blend), or
    // 0x80 when that sample lies in another window. A block is then the truncating average of
    // what the two masks pick.
    std::uint8_t* masks = nullptr;
    // A reduction whose pattern repeats within a window (3 of every 4 samples, say): each group of
    // `outputs` target samples comes from the next `sources` source samples, picked by the same two
    // masks, so the kernels keep them in registers. Groups and windows are the shape's (16 lanes
    // from 16 samples, or 64 lanes from 128). 0 when the pattern does not repeat so soon, or for a
    // kernel that does not use it.
    struct Periodic {
        static constexpr int kMaxLanes = 64;
        std::int64_t outputs = 0;
        std::int64_t sources = 0;
        std::uint8_t take[kMaxLanes] = {};
        std::uint8_t takeNeighbour[kMaxLanes] = {};
        bool blends = false;  // false: takeNeighbour equals take (an exact reduction)
    } periodic;
};

// Array sizes for a map of `length` target samples.
inline std::int64_t blockCountFor(std::int64_t length, const BlockShape& shape) {
    return (length + shape.blockWidth() - 1) / shape.blockWidth();
}
inline std::int64_t paddedLengthFor(std::int64_t length, const BlockShape& shape) {
    return blockCountFor(length, shape) * shape.blockWidth();
}
inline std::int64_t maskBytesFor(std::int64_t length, const BlockShape& shape) {
    return paddedLengthFor(length, shape) * kMaxWindows * 2;
}

// The period of a whole row's map of these lengths (pixels) for kernels of this shape with
// masks: each group of `outputs` target samples from the next `sources` source samples, as
// ColumnMap::Periodic holds it; 0 outputs when the pattern does not repeat within a window. Needs
// no map, so a plan's strategy knows it before the map is made.
struct Period {
    std::int64_t outputs = 0;
    std::int64_t sources = 0;
};
Period periodOf(const BlockShape& shape, std::int64_t sourcePixels, std::int64_t targetPixels,
                std::int64_t channels);

// Fills map.periodic (periodOf) from the first target samples of a whole row's map (map.offset
// and map.blend filled from target sample 0) of targetLength pixels, where the pattern allows.
void findPeriod(ColumnMap& map, std::int64_t targetLength);

// Fills map (map.length, map.channels, shape and arrays set, arrays sized as above) with the next
// map.length target samples of the walk, a whole number of pixels, stepping exactly as the plain
// scaler's walk across does, and advances the walk. Lengths and the walk are in pixels. A blend
// whose neighbour would lie past the row's end (only a fraction below 0.5 asks for one) is dropped:
// the plain scaler averages the last sample with itself, which gives the same value.
void fillColumnMap(ColumnMap& map, const Stepping& step, std::int64_t sourceLength,
                   std::int64_t targetLength, Walk& walk);

// The map of a whole row (map.length its target samples). A periodic one (the plan's strategy
// says so: Across::periodicMap), which the vector kernels make from map.periodic and the
// per-sample offsets alone, gets its period and no blocks or masks (blockCount 0); any other its
// blocks and masks where map.usesMasks.
void fillRowMap(ColumnMap& map, const Stepping& step, std::int64_t sourceLength,
                std::int64_t targetLength, bool periodic);

}  // namespace scaling::detail
