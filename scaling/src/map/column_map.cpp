// SPDX-License-Identifier: MIT
#include "map/column_map.hpp"

#include <algorithm>

namespace scaling::detail {

namespace {

// The walk's next pixels, kChannels samples each: channel c of a pixel from source sample
// s * kChannels + c, averaged with the one kChannels after it where the pixel blends. The count is
// a constant, so one channel compiles to the plain loop over samples.
template <std::int64_t kChannels>
void fillPixels(ColumnMap& map, const Stepping& step, std::int64_t sourceLength,
                std::int64_t targetLength, Walk& walk) {
    // In locals: stores through the byte array could otherwise alias the walk and the map's
    // fields.
    Walk at = walk;
    std::uint32_t* offset = map.offset;
    std::uint8_t* blend = map.blend;
    const std::int64_t pixels = map.length / kChannels;
    const std::int64_t walked = step.count - at.t < pixels ? step.count - at.t : pixels;
    const auto fill = [&](std::int64_t t, bool blended) {
        for (std::int64_t c = 0; c < kChannels; ++c) {
            offset[t * kChannels + c] = static_cast<std::uint32_t>(at.s * kChannels + c);
            blend[t * kChannels + c] = blended ? std::uint8_t{kChannels} : std::uint8_t{0};
        }
    };
    std::int64_t t = 0;
    for (; t < walked; ++t) {
        fill(t, blends(step, at, sourceLength));
        advance(step, targetLength, at);
    }
    for (; t < pixels; ++t) {
        fill(t, false);
    }
    walk = at;
}

void fillSamples(ColumnMap& map, const Stepping& step, std::int64_t sourceLength,
                 std::int64_t targetLength, Walk& walk) {
    Walk at = walk;
    switch (map.channels) {
        case 1:
            fillPixels<1>(map, step, sourceLength, targetLength, at);
            break;
        case 2:
            fillPixels<2>(map, step, sourceLength, targetLength, at);
            break;
        case 3:
            fillPixels<3>(map, step, sourceLength, targetLength, at);
            break;
        case 4:
            fillPixels<4>(map, step, sourceLength, targetLength, at);
            break;
        // The bytes of 16-bit samples' pixels of 3 and 4 channels (RowKernels::mapsBytes).
        case 6:
            fillPixels<6>(map, step, sourceLength, targetLength, at);
            break;
        default:
            fillPixels<8>(map, step, sourceLength, targetLength, at);
    }
    walk = {walk.t + map.length / map.channels, at.s, at.error};
    const std::int64_t padded = paddedLengthFor(map.length, map.shape);
    for (std::int64_t i = map.length; i < padded; ++i) {
        map.offset[i] = map.offset[map.length - 1];
        map.blend[i] = 0;
    }
}

// The place of source sample `at` in the window starting at windowStart, or 0x80 outside it.
// In 32 bits (offsets are below 2^31), which lets the compiler vectorise the loops using it.
inline std::uint8_t placeIn(std::uint32_t at, std::uint32_t windowStart, std::uint32_t width) {
    const std::uint32_t place = at - windowStart;  // wraps to a huge value below the window
    return place < width ? static_cast<std::uint8_t>(place) : std::uint8_t{0x80};
}

// Sets the first source sample of each group's first window in block and returns how many
// windows of the shape its widest group spans; also tells whether the block's
// first group lies within groupWidth samples of its base (for a paired block).
std::int64_t placeBlock(ShuffleBlock& block, BlockShape shape, const std::uint32_t* offset,
                        const std::uint8_t* blend, bool& withinGroupWidth) {
    std::int64_t windows = 1;
    for (int g = 0; g < shape.groupsPerBlock; ++g) {
        const int first = g * shape.groupWidth;
        // The offsets of one channel never decrease, but a pixel's later channel lies past the
        // next pixel's earlier one when the two come from one source pixel: the base is the
        // group's lowest offset and the furthest read its highest.
        std::uint32_t lowest = offset[first];
        std::uint32_t highest = 0;
        std::uint32_t furthest = 0;
        for (int lane = first; lane < first + shape.groupWidth; ++lane) {
            const std::uint32_t reach = offset[lane] + blend[lane];
            lowest = offset[lane] < lowest ? offset[lane] : lowest;
            highest = offset[lane] > highest ? offset[lane] : highest;
            furthest = reach > furthest ? reach : furthest;
        }
        block.base[g] = lowest;
        if (g == 0) {
            withinGroupWidth = highest - lowest < std::uint32_t(shape.groupWidth);
        }
        const std::int64_t span = furthest - block.base[g];
        if (span / shape.windowWidth + 1 > windows) {
            windows = span / shape.windowWidth + 1;
        }
    }
    if (shape.groupsPerBlock == 1) {
        block.base[1] = block.base[0];
    }
    return windows;
}

// A paired block's one mask (see ShuffleBlock), then its unused second one.
void fillPairedMask(std::uint8_t* masks, const ShuffleBlock& block, BlockShape shape,
                    const std::uint32_t* offset, const std::uint8_t* blend) {
    const int groupWidth = shape.groupWidth;
    for (int lane = 0; lane < groupWidth; ++lane) {
        masks[lane] = static_cast<std::uint8_t>(offset[lane] - block.base[0] +
                                                (blend[lane] != 0 ? groupWidth : 0));
        masks[shape.blockWidth() + lane] = 0;  // unused
    }
}

// The "take" and "take neighbour" masks of each of the block's windows.
void fillWindowMasks(std::uint8_t* masks, const ShuffleBlock& block, std::int64_t windows,
                     BlockShape shape, const std::uint32_t* offset, const std::uint8_t* blend) {
    const int blockWidth = shape.blockWidth();
    const auto width = static_cast<std::uint32_t>(shape.windowWidth);
    for (std::int64_t w = 0; w < windows; ++w) {
        std::uint8_t* take = masks;
        std::uint8_t* takeNeighbour = take + blockWidth;
        for (int g = 0; g < shape.groupsPerBlock; ++g) {
            const auto windowStart = static_cast<std::uint32_t>(block.base[g] + width * w);
            for (int lane = g * shape.groupWidth; lane < (g + 1) * shape.groupWidth; ++lane) {
                take[lane] = placeIn(offset[lane], windowStart, width);
                takeNeighbour[lane] = placeIn(offset[lane] + blend[lane], windowStart, width);
            }
        }
        masks += 2 * blockWidth;
    }
}

void fillMasks(ColumnMap& map) {
    // The shape in a local: stores through the masks could otherwise alias the map's.
    const BlockShape shape = map.shape;
    const int blockWidth = shape.blockWidth();
    map.blockCount = blockCountFor(map.length, shape);
    map.safeBlocks = map.blockCount;
    std::uint8_t* masks = map.masks;
    for (std::int64_t b = 0; b < map.blockCount; ++b) {
        ShuffleBlock& block = map.blocks[b];
        const std::uint32_t* offset = map.offset + b * blockWidth;
        const std::uint8_t* blend = map.blend + b * blockWidth;
        bool withinGroupWidth = false;
        const std::int64_t windows = placeBlock(block, shape, offset, blend, withinGroupWidth);
        block.paired = 0;
        block.blends = 0;
        for (int lane = 0; lane < blockWidth; ++lane) {
            block.blends |= blend[lane];
        }
        block.blends = block.blends != 0 ? 1 : 0;
        if (windows > kMaxWindows) {
            block.windows = 0;
            continue;
        }
        // The last source sample the block reads: the first block reading past the source's end
        // is the first of the row's end (safeBlocks).
        std::int64_t lastRead = 0;
        if (shape.pairs && withinGroupWidth) {
            block.windows = 1;
            block.paired = static_cast<std::uint32_t>(map.channels);
            lastRead = block.base[0] + shape.groupWidth - 1 + map.channels;
            fillPairedMask(masks, block, shape, offset, blend);
        } else {
            block.windows = static_cast<std::uint32_t>(windows);
            lastRead = block.base[shape.groupsPerBlock - 1] + shape.windowWidth * windows - 1;
            fillWindowMasks(masks, block, windows, shape, offset, blend);
        }
        if (lastRead >= map.sourceLength && map.safeBlocks == map.blockCount) {
            map.safeBlocks = b;
        }
        masks += block.windows * 2 * blockWidth;
    }
}

}  // namespace

Period periodOf(const BlockShape& shape, std::int64_t sourcePixels, std::int64_t targetPixels,
                std::int64_t channels) {
    const std::int64_t lanes = shape.groupWidth;
    const std::int64_t window = shape.windowWidth;
    if (lanes > ColumnMap::Periodic::kMaxLanes || window > 128 || sourcePixels <= targetPixels) {
        return {};
    }
    std::int64_t a = sourcePixels;
    std::int64_t b = targetPixels;
    while (b != 0) {
        const std::int64_t rest = a % b;
        a = b;
        b = rest;
    }
    // Of a reduction every period's blends stay inside it, so whole periods fill a window, as many
    // as its lanes hold. A period of pixels is `channels` times as many samples.
    const std::int64_t sources = sourcePixels / a * channels;
    const std::int64_t outputsPerPeriod = targetPixels / a * channels;
    if (sources > window) {
        return {};
    }
    const std::int64_t periods = std::min(window / sources, lanes / outputsPerPeriod);
    const std::int64_t outputs = periods * outputsPerPeriod;
    if (outputs > targetPixels * channels) {
        return {};
    }
    return {outputs, periods * sources};
}

void findPeriod(ColumnMap& map, std::int64_t targetLength) {
    map.periodic = {};
    const Period period = map.usesMasks ? periodOf(map.shape, map.sourceLength / map.channels,
                                                   targetLength, map.channels)
                                        : Period{};
    if (period.outputs == 0) {
        return;
    }
    const std::int64_t lanes = map.shape.groupWidth;
    const std::int64_t outputs = period.outputs;
    map.periodic.outputs = outputs;
    map.periodic.sources = period.sources;
    map.periodic.blends = false;
    for (std::int64_t lane = 0; lane < lanes; ++lane) {
        const bool inside = lane < outputs;
        map.periodic.blends = map.periodic.blends || (inside && map.blend[lane] != 0);
        map.periodic.take[lane] = inside ? static_cast<std::uint8_t>(map.offset[lane]) : 0x80;
        map.periodic.takeNeighbour[lane] =
            inside ? static_cast<std::uint8_t>(map.offset[lane] + map.blend[lane]) : 0x80;
    }
}

void fillColumnMap(ColumnMap& map, const Stepping& step, std::int64_t sourceLength,
                   std::int64_t targetLength, Walk& walk) {
    map.sourceLength = sourceLength * map.channels;
    fillSamples(map, step, sourceLength, targetLength, walk);
    if (map.usesMasks) {
        fillMasks(map);
    } else {
        map.blockCount = 0;
        map.safeBlocks = 0;
    }
}

void fillRowMap(ColumnMap& map, const Stepping& step, std::int64_t sourceLength,
                std::int64_t targetLength, bool periodic) {
    map.sourceLength = sourceLength * map.channels;
    Walk walk;
    fillSamples(map, step, sourceLength, targetLength, walk);
    map.blockCount = 0;
    map.safeBlocks = 0;
    map.periodic = {};
    if (periodic) {
        findPeriod(map, targetLength);
    } else if (map.usesMasks) {
        fillMasks(map);
    }
}

}  // namespace scaling::detail
