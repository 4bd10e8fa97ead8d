// SPDX-License-Identifier: MIT
#include "map/pixel_map.hpp"

namespace scaling::detail {

void fillPixelMap(ColumnMap& map) {
    const std::int64_t channels = map.channels;
    const std::int64_t lanes = pixelsPerBlock(channels);
    map.blockCount = pixelBlockCountFor(map.length);
    map.safeBlocks = map.blockCount;
    for (std::int64_t b = 0; b < map.blockCount; ++b) {
        ShuffleBlock& block = map.blocks[b];
        // The map is padded to whole blocks of its shape (64 samples and more), so every lane's
        // pixel has an offset; the padding repeats the last sample, unblended.
        const std::uint32_t* offset = map.offset + b * kPixelBlockBytes;
        const std::uint8_t* blend = map.blend + b * kPixelBlockBytes;
        std::uint8_t* places = map.masks + b * lanes;
        const std::uint32_t base = offset[0];
        std::int64_t furthest = 0;  // in pixels from the base, the blend's neighbour included
        bool blends = false;
        for (std::int64_t lane = 0; lane < lanes; ++lane) {
            const std::int64_t place = (offset[lane * channels] - base) / channels;
            const bool blended = blend[lane * channels] != 0;
            blends = blends || blended;
            furthest = place + (blended ? 1 : 0) > furthest ? place + (blended ? 1 : 0) : furthest;
            places[lane] = static_cast<std::uint8_t>((place & 0x7f) | (blended ? 0x80 : 0));
        }
        block.base[0] = base;
        block.base[1] = base;
        block.paired = 0;
        block.blends = blends ? 1 : 0;
        const std::int64_t tables = (furthest + 1) * channels / kPixelBlockBytes +
                                    ((furthest + 1) * channels % kPixelBlockBytes != 0 ? 1 : 0);
        block.windows = tables <= kPixelTables ? static_cast<std::uint32_t>(tables) : 0;
        if (map.safeBlocks == map.blockCount &&
            base + std::int64_t{kPixelTables} * kPixelBlockBytes > map.sourceLength) {
            map.safeBlocks = b;
        }
    }
}

}  // namespace scaling::detail
