// SPDX-License-Identifier: MIT
// What a plan holds and how one is made. The public band entries (plan.hpp) and scalePlane share
// it; the band walk (band_walk.hpp) makes rows from it.
#pragma once

#include <cstdint>
#include <memory>

#include "map/column_map.hpp"
#include "plan/strategy.hpp"
#include "scaling/plan.hpp"
#include "walk/stepping.hpp"

namespace scaling {

namespace detail {
struct RowKernels;
struct BandRows;
}  // namespace detail

struct ScalePlan {
    std::int32_t sourceWidth = 0;
    std::int32_t sourceHeight = 0;
    std::int32_t targetWidth = 0;
    std::int32_t targetHeight = 0;
    std::int32_t channels = 1;     // interleaved samples per pixel
    std::int32_t sampleBytes = 1;  // 1, or 2 for 16-bit samples
    std::int64_t sourceRowSamples() const { return std::int64_t{sourceWidth} * channels; }
    std::int64_t targetRowSamples() const { return std::int64_t{targetWidth} * channels; }
    std::int64_t sourceRowBytes() const { return sourceRowSamples() * sampleBytes; }
    std::int64_t targetRowBytes() const { return targetRowSamples() * sampleBytes; }
    detail::Stepping rowStepping{};
    // How every row is made, across and down, and by which kernels (strategy.hpp): decided once,
    // when the plan is made.
    detail::Strategy strategy;
    // Source and target planes too large together for the cache to keep: rows made without
    // resampling across (Across::copy) are stored past it, where the kernels can.
    bool streamsRows = false;
    const detail::RowKernels& kernels() const { return strategy.rowKernels(); }
    // The columns' stepping and lengths, always; the arrays (in storage) only where rows are
    // resampled through the map (Across::map, periodicMap, perSample).
    detail::ColumnMap map;
    std::unique_ptr<std::uint8_t[]> storage;
};

namespace detail {

// Fills a plan as constructed (or as a failed preparePlan left it) for the sizes, all at least 1,
// channels 1 to kMaxChannels, with these row kernels and the strategy they take there
// (strategyOf, Entry::plan). False, with the plan unusable, when its column map's memory cannot be
// had; never with the walking kernels, which need none.
bool preparePlan(ScalePlan& plan, const RowKernels& kernels, const ImageSizes& sizes,
                 float midpointFraction);

// A whole image of valid sizes, its rows where `rows` says (sourceFirstRow 0), as the strategy
// for these kernels says: through a plan, or for a small target in closed form
// (small_plane.hpp). Without memory for the column map the plan takes the walking kernels: the
// same image, and no memory at all.
void scaleWith(const RowKernels& kernels, const ImageSizes& sizes, const BandRows& rows,
               float midpointFraction);

// The one check of a band's arguments: the source rows it needs, or {0, 0} when it is refused.
SourceRows rowsFor(const ScalePlan* plan, std::int32_t firstRow, std::int32_t rowCount);

// The one check of a band's rows: rowsFor, refused too ({0, 0}) when the source given starts at
// a row below 0 or past the first the band needs.
SourceRows bandRowsFor(const ScalePlan* plan, std::int32_t firstRow, std::int32_t rowCount,
                       std::int32_t sourceFirstRow);

// scalePlane with these kernels: its checks, then scaleWith on gap-free rows (of 8-bit samples).
void scalePlaneWith(const RowKernels& kernels, std::uint8_t* target, const std::uint8_t* source,
                    std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t targetWidth,
                    std::int32_t targetHeight, float midpointFraction);

}  // namespace detail
}  // namespace scaling
