// SPDX-License-Identifier: MIT
// Blocks of whole pixels (Across::pixelMap): for pixels of 2 or 4 samples, one index byte per
// target pixel into a few 64-byte tables of source pixels from the block's base, so a kernel
// permutes pixels (16- or 32-bit lanes) rather than looking samples up window by window.
#pragma once

#include <cstdint>

#include "map/column_map.hpp"

namespace scaling::detail {

// Target bytes a block makes: one 512-bit vector.
inline constexpr int kPixelBlockBytes = 64;
// Tables of kPixelBlockBytes source bytes a block may read: four tables hold four blocks' worth of
// pixels, so every reduction to a quarter or more fits.
inline constexpr int kPixelTables = 4;

// Target pixels per block.
constexpr std::int64_t pixelsPerBlock(std::int64_t channels) {
    return kPixelBlockBytes / channels;
}

// Whether the sizes take whole-pixel blocks: pixels of 2 or 4 samples reduced to between a
// quarter and a half (where the sample windows need several lookups a block; from a half on a
// window's paired lookup takes one).
inline bool takesPixelBlocks(std::int64_t sourcePixels, std::int64_t targetPixels,
                             std::int64_t channels) {
    return (channels == 2 || channels == 4) && sourcePixels > 2 * targetPixels &&
           sourcePixels <= std::int64_t{kPixelTables} * targetPixels &&
           targetPixels >= pixelsPerBlock(channels);
}

// Bytes of map.masks and ShuffleBlocks a whole row's pixel map of targetSamples needs.
inline std::int64_t pixelBlockCountFor(std::int64_t targetSamples) {
    return (targetSamples + kPixelBlockBytes - 1) / kPixelBlockBytes;
}
inline std::int64_t pixelIndexBytesFor(std::int64_t targetSamples, std::int64_t channels) {
    return pixelBlockCountFor(targetSamples) * pixelsPerBlock(channels);
}

// From map.offset and map.blend (filled for the whole row, padded to whole blocks): per block
// its base (the source sample of its first pixel, blocks[b].base[0]), the tables it reads
// (blocks[b].windows, 1 to kPixelTables; 0 for a block done sample by sample), whether any pixel
// blends (blocks[b].blends), and in map.masks per target pixel its place among the tables'
// pixels, plus 0x80 where it is averaged with the pixel after it. map.safeBlocks is the first
// block whose kPixelTables tables would reach past the source.
void fillPixelMap(ColumnMap& map);

}  // namespace scaling::detail
