#include "column_map.hpp"

namespace scaling::detail {

namespace {

void fillSamples(ColumnMap& map, const Stepping& step, std::int64_t sourceLength,
                 std::int64_t targetLength, ColumnWalk& walk) {
    for (std::int64_t i = 0; i < map.length; ++i, ++walk.t) {
        map.offset[i] = static_cast<std::uint32_t>(walk.s);
        if (walk.t >= step.count) {
            map.blend[i] = 0;
            continue;
        }
        map.blend[i] = walk.error >= step.midpoint && walk.s + 1 < sourceLength ? 1 : 0;
        walk.s += step.intPart;
        walk.error += step.fractPart;
        if (walk.error >= targetLength) {
            walk.error -= targetLength;
            ++walk.s;
        }
    }
    const std::int64_t padded = paddedLengthFor(map.length, map.shape);
    for (std::int64_t i = map.length; i < padded; ++i) {
        map.offset[i] = map.offset[map.length - 1];
        map.blend[i] = 0;
    }
}

// The place of source sample `at` in the window starting at windowStart, or 0x80 outside it.
std::uint8_t placeIn(std::int64_t at, std::int64_t windowStart, int groupWidth) {
    const std::int64_t place = at - windowStart;
    return place >= 0 && place < groupWidth ? static_cast<std::uint8_t>(place) : 0x80;
}

void fillMasks(ColumnMap& map) {
    const int groupWidth = map.shape.groupWidth;
    const int groups = map.shape.groupsPerBlock;
    const int blockWidth = map.shape.blockWidth();
    map.blockCount = blockCountFor(map.length, map.shape);
    map.safeBlocks = map.blockCount;
    std::uint8_t* masks = map.masks;
    for (std::int64_t b = 0; b < map.blockCount; ++b) {
        ShuffleBlock& block = map.blocks[b];
        const std::uint32_t* offset = map.offset + b * blockWidth;
        const std::uint8_t* blend = map.blend + b * blockWidth;
        std::int64_t windows = 1;
        for (int g = 0; g < groups; ++g) {
            const int first = g * groupWidth;
            block.base[g] = offset[first];
            // Offsets never decrease, so the furthest sample read is near the group's end.
            std::int64_t span = 0;
            for (int lane = first; lane < first + groupWidth; ++lane) {
                const std::int64_t reach = offset[lane] + blend[lane] - block.base[g];
                span = reach > span ? reach : span;
            }
            if (span / groupWidth + 1 > windows) {
                windows = span / groupWidth + 1;
            }
        }
        if (groups == 1) {
            block.base[1] = block.base[0];
        }
        if (windows > kMaxWindows) {
            block.windows = 0;
            continue;
        }
        const std::int64_t lastRead = block.base[groups - 1] + groupWidth * windows - 1;
        if (lastRead >= map.sourceLength && map.safeBlocks == map.blockCount) {
            map.safeBlocks = b;
        }
        block.windows = static_cast<std::uint32_t>(windows);
        for (std::int64_t w = 0; w < windows; ++w) {
            std::uint8_t* take = masks;
            std::uint8_t* takeNeighbour = take + blockWidth;
            for (int g = 0; g < groups; ++g) {
                const std::int64_t windowStart = block.base[g] + groupWidth * w;
                for (int lane = g * groupWidth; lane < (g + 1) * groupWidth; ++lane) {
                    take[lane] = placeIn(offset[lane], windowStart, groupWidth);
                    takeNeighbour[lane] =
                        placeIn(offset[lane] + blend[lane], windowStart, groupWidth);
                }
            }
            masks += 2 * blockWidth;
        }
    }
}

}  // namespace

void fillColumnMap(ColumnMap& map, const Stepping& step, std::int64_t sourceLength,
                   std::int64_t targetLength, ColumnWalk& walk) {
    map.sourceLength = sourceLength;
    fillSamples(map, step, sourceLength, targetLength, walk);
    fillMasks(map);
}

}  // namespace scaling::detail
