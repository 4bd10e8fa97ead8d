// SPDX-License-Identifier: MIT
// The row operations a plane is made of, one set per variant: the vector sets (kernels/sets, one
// file per instruction set, declared in dispatch/kernel_sets.hpp); the per-sample set over the
// column map (scalar-map); and the walking set, which steps each row itself and needs no column
// map (the plain variant's plans', rows past 2^31 - 1 samples, and the public scalePlane's stack
// plan when its map cannot be had).
#pragma once

#include <cstdint>

#include "kernels/height_only.hpp"
#include "map/column_map.hpp"

namespace scaling::detail {

struct RowKernels;

const RowKernels& perSampleKernels();

struct RowKernels {
    BlockShape shape;  // what the column map must be built with for resample
    bool usesMasks;    // false for per-sample kernels, which need only offsets and blends
    // target[i] for i < map.length: row[offset[i]], averaged with row[offset[i] + blend[i]] (blend
    // is 0 or the channel count), through the map's blocks and masks (or its offsets and blends
    // alone, !usesMasks).
    void (*resample)(std::uint8_t* target, const std::uint8_t* row, const ColumnMap& map);
    // The same, and blended[i] = averageSamples(upper[i], target[i]) in the same pass. blended
    // may be target or upper: each sample is read before it is written.
    void (*resampleBlending)(std::uint8_t* target, const std::uint8_t* row, const ColumnMap& map,
                             const std::uint8_t* upper, std::uint8_t* blended);
    // An exact reduction of pixels of 1, 2 or 4 channels, where no sample blends: channel c of
    // target pixel t is channel c of source pixel t * stride (target[i] = row[i * stride] for one
    // channel), stride 2 or more, for length target samples; no column map is read. The blending
    // form writes blended as resampleBlending does. Null, like doubleRow, in a set without the
    // form: a plan then resamples those rows as any other.
    void (*decimate)(std::uint8_t* target, const std::uint8_t* row, std::int64_t stride,
                     std::int64_t channels, std::int64_t length) = nullptr;
    void (*decimateBlending)(std::uint8_t* target, const std::uint8_t* row, std::int64_t stride,
                             std::int64_t channels, std::int64_t length, const std::uint8_t* upper,
                             std::uint8_t* blended) = nullptr;
    // An exact doubling (doubles() in stepping.hpp) of pixels of 1, 2 or 4 channels: the
    // 2 * sourcePixels pixels from row, no column map read; the blending form as above.
    void (*doubleRow)(std::uint8_t* target, const std::uint8_t* row, std::int64_t sourcePixels,
                      std::int64_t channels) = nullptr;
    void (*doubleRowBlending)(std::uint8_t* target, const std::uint8_t* row,
                              std::int64_t sourcePixels, std::int64_t channels,
                              const std::uint8_t* upper, std::uint8_t* blended) = nullptr;
    // The average of rows upper and lower, each resampled, in one pass through the column map's
    // masks; null where the kernels have no such form (the per-sample and walking sets).
    void (*resampleAveraged)(std::uint8_t* target, const std::uint8_t* upper,
                             const std::uint8_t* lower, const ColumnMap& map) = nullptr;
    // resample, resampleBlending and resampleAveraged for a periodic map (map.periodic, no blocks
    // or masks): a group of periods at a time. Null where the kernels have no such form: a plan
    // then maps those rows block by block.
    void (*resamplePeriodic)(std::uint8_t* target, const std::uint8_t* row,
                             const ColumnMap& map) = nullptr;
    void (*resamplePeriodicBlending)(std::uint8_t* target, const std::uint8_t* row,
                                     const ColumnMap& map, const std::uint8_t* upper,
                                     std::uint8_t* blended) = nullptr;
    void (*resampleAveragedPeriodic)(std::uint8_t* target, const std::uint8_t* upper,
                                     const std::uint8_t* lower, const ColumnMap& map) = nullptr;
    // target[i] = averageSamples(a[i], b[i]) for i < length.
    void (*average)(std::uint8_t* target, const std::uint8_t* a, const std::uint8_t* b,
                    std::int64_t length);
    // target[i] = source[i] for i < count, as fast wherever the two lie; they do not overlap.
    void (*copy)(std::uint8_t* target, const std::uint8_t* source, std::int64_t count);
    // A band of a plan scaled in height alone (height_only.hpp): its rows copied and averaged by
    // this set's own row operations in one loop. Null in the walking set, whose plans walk such
    // bands as any other, and so stay the reference the others are tested against.
    void (*scaleHeightOnly)(const HeightOnlyBand& band) = nullptr;

    // The members below have defaults, which every set but the walking one keeps.

    // The set for rows this one's vector blocks cannot take (see kernelsFor). Named here, not in
    // kernelsFor, so that a build with the walking set alone has no call to the per-sample one.
    const RowKernels& (*perSample)() = &perSampleKernels;
    // True for the walking set: resample and resampleBlending walk across the row themselves from
    // map.stepping, map.sourceLength and map.length, and read none of the map's arrays.
    bool walksAcross = false;
};

// The kernels that do a row of these lengths through a column map: the given ones, or their
// per-sample set where the row is shorter than one vector block or a reduction goes past what
// the shuffle windows span (such a row would get no vector block at all, and the per-sample
// kernels do the same work without building masks).
inline const RowKernels& kernelsFor(const RowKernels& kernels, std::int64_t sourceLength,
                                    std::int64_t targetLength) {
    const bool vectorBlocks =
        targetLength >= kernels.shape.blockWidth() && sourceLength <= kMaxWindows * targetLength;
    return vectorBlocks ? kernels : kernels.perSample();
}

const RowKernels& walkingKernels();

}  // namespace scaling::detail
