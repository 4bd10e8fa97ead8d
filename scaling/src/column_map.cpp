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
}

void fillMasks(ColumnMap& map, std::int64_t sourceLength) {
    const std::int64_t blockWidth = kGroupWidth * map.groupsPerBlock;
    map.blockCount = blockCountFor(map.length, map.groupsPerBlock);
    std::uint8_t* masks = map.masks;
    for (std::int64_t b = 0; b < map.blockCount; ++b) {
        ShuffleBlock& block = map.blocks[b];
        const std::int64_t first = b * blockWidth;
        std::int64_t windows = 1;
        for (int g = 0; g < map.groupsPerBlock; ++g) {
            const std::int64_t groupFirst = first + g * kGroupWidth;
            block.base[g] = map.offset[groupFirst];
            // Offsets never decrease, so the group's last sample has the largest.
            const std::int64_t span = map.offset[groupFirst + kGroupWidth - 1] - block.base[g];
            if (span / kGroupWidth + 1 > windows) {
                windows = span / kGroupWidth + 1;
            }
        }
        if (map.groupsPerBlock == 1) {
            block.base[1] = block.base[0];
        }
        bool readsInside = windows <= kMaxWindows;
        for (int g = 0; g < map.groupsPerBlock; ++g) {
            // The averaged window is loaded one sample further on, so a group reads up to
            // base + 16 * windows.
            if (block.base[g] + kGroupWidth * windows >= sourceLength) {
                readsInside = false;
            }
        }
        if (!readsInside) {
            block.windows = 0;
            continue;
        }
        block.windows = static_cast<std::uint32_t>(windows);
        for (std::int64_t w = 0; w < windows; ++w) {
            std::uint8_t* take = masks;
            std::uint8_t* takeAveraged = take + blockWidth;
            for (std::int64_t lane = 0; lane < blockWidth; ++lane) {
                const std::int64_t i = first + lane;
                const std::int64_t place =
                    map.offset[i] - block.base[lane / kGroupWidth] - kGroupWidth * w;
                const bool inWindow = place >= 0 && place < kGroupWidth;
                const auto index = static_cast<std::uint8_t>(place);
                take[lane] = inWindow && map.blend[i] == 0 ? index : 0x80;
                takeAveraged[lane] = inWindow && map.blend[i] != 0 ? index : 0x80;
            }
            masks += 2 * blockWidth;
        }
    }
}

}  // namespace

void fillColumnMap(ColumnMap& map, const Stepping& step, std::int64_t sourceLength,
                   std::int64_t targetLength, ColumnWalk& walk) {
    fillSamples(map, step, sourceLength, targetLength, walk);
    fillMasks(map, sourceLength);
}

}  // namespace scaling::detail
