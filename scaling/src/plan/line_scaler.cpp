// SPDX-License-Identifier: MIT
#include "plan/line_scaler.hpp"

#include "map/column_map.hpp"
#include "plan/strategy.hpp"
#include "walk/stepping.hpp"

namespace scaling::detail {

namespace {

// A line is mapped in chunks of this many samples, on the stack: scaleLine allocates nothing.
constexpr std::int64_t kLineChunk = 512;

// The kernels take rows as bytes and lengths in samples, at either width; the strategy picks the
// set of the samples' width.
template <typename Sample>
void scaleLineOf(const RowKernels& kernels, Sample* targetSamples, const Sample* sourceSamples,
                 std::int32_t sourceLength, std::int32_t targetLength, float midpointFraction) {
    if (targetSamples == nullptr || sourceSamples == nullptr || sourceLength < 1 ||
        targetLength < 1) {
        return;
    }
    auto* target = reinterpret_cast<std::uint8_t*>(targetSamples);
    const auto* source = reinterpret_cast<const std::uint8_t*>(sourceSamples);
    const Stepping step = steppingOf(sourceLength, targetLength, midpointFraction);
    const Strategy strategy =
        strategyFor(kernels, {sourceLength, 1, targetLength, 1, 1, std::int32_t{sizeof(Sample)}},
                    midpointFraction, Entry::line);
    const RowKernels& fitting = strategy.rowKernels();
    switch (strategy.across()) {
        case Across::copy:
            fitting.rows.copy(target, source, targetLength);
            return;
        case Across::decimate:
            fitting.decimation->decimate(target, source, strategy.acrossStride(), 1, targetLength);
            return;
        case Across::doubling:
            fitting.doubling->doubleRow(target, source, sourceLength, 1);
            return;
        case Across::walk: {
            // The walking set steps across by itself and reads none of the map's arrays.
            ColumnMap map;
            map.stepping = step;
            map.sourceLength = sourceLength;
            map.length = targetLength;
            fitting.map.resample(target, source, map);
            return;
        }
        case Across::map:
        case Across::periodicMap:  // not for a line: its map comes in chunks
        case Across::perSample:
        case Across::gather:
        case Across::pixelMap:  // not for a line: one channel
            break;
    }
    // kLineChunk is a whole number of blocks of every shape, so a chunk needs no more padding.
    static_assert(kLineChunk % 64 == 0);
    std::uint32_t offsets[kLineChunk];
    std::uint8_t blends[kLineChunk];
    ShuffleBlock blocks[kLineChunk / 16];
    std::uint8_t masks[kLineChunk * kMaxWindows * 2];
    ColumnMap map;
    map.offset = offsets;
    map.blend = blends;
    // A set that maps bytes takes a map of the line's bytes, a sample's bytes channels of their
    // own (RowKernels::mapsBytes), so a chunk holds fewer samples.
    const std::int64_t unit = fitting.mapsBytes ? std::int64_t{sizeof(Sample)} : 1;
    map.channels = unit;
    map.shape = fitting.shape;
    const bool gathers = strategy.across() == Across::gather;
    map.usesMasks = fitting.usesMasks && !gathers;
    map.blocks = blocks;
    map.masks = masks;
    Walk walk;
    while (walk.t < targetLength) {
        const std::int64_t first = walk.t;
        const std::int64_t left = targetLength - first;
        map.length = (left < kLineChunk / unit ? left : kLineChunk / unit) * unit;
        fillColumnMap(map, step, sourceLength, targetLength, walk);
        std::uint8_t* chunk = target + first * std::int64_t{sizeof(Sample)};
        if (gathers) {
            fitting.gathering->resample(chunk, source, map);
        } else {
            fitting.map.resample(chunk, source, map);
        }
    }
}

}  // namespace

void scaleLineMapped(const RowKernels& kernels, std::uint8_t* target, const std::uint8_t* source,
                     std::int32_t sourceLength, std::int32_t targetLength, float midpointFraction) {
    scaleLineOf(kernels, target, source, sourceLength, targetLength, midpointFraction);
}

void scaleLineMapped(const RowKernels& kernels, std::uint16_t* target, const std::uint16_t* source,
                     std::int32_t sourceLength, std::int32_t targetLength, float midpointFraction) {
    scaleLineOf(kernels, target, source, sourceLength, targetLength, midpointFraction);
}

}  // namespace scaling::detail
