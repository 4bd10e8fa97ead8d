// SPDX-License-Identifier: MIT
// What a plan holds and how one is made. The public band entries (plan.hpp) and scalePlane share
// it; the band walk (band_walk.hpp) makes rows from it.
#pragma once

#include <cstdint>
#include <memory>

#include "column_map.hpp"
#include "scaling/plan.hpp"
#include "stepping.hpp"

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
    std::int32_t channels = 1;  // interleaved samples per pixel
    std::int64_t sourceRowSamples() const { return std::int64_t{sourceWidth} * channels; }
    std::int64_t targetRowSamples() const { return std::int64_t{targetWidth} * channels; }
    detail::Stepping rowStepping{};
    // Equal widths that never blend across: a resampled row is the source row itself.
    bool copiesColumns = false;
    // Equal heights that never blend down: each target row is its source row.
    bool copiesRows = false;
    // Source and target planes too large together for the cache to keep: rows made without
    // resampling across (copiesColumns) are stored past it, where the kernels can.
    bool streamsRows = false;
    // The row kernels every row goes through; never null once the plan is made. The variant's,
    // with equal widths too (rows are then copied and averaged, never resampled); the per-sample
    // ones for a row the variant's vector blocks cannot take (kernelsFor); the walking ones for
    // the plain variant and for a scalePlane whose column map cannot be had.
    const detail::RowKernels* kernels = nullptr;
    // Columns of an exact reduction (every target sample source sample i * decimation, none
    // blended) of pixels of 1, 2 or 4 channels where the kernels have the form: rows are
    // decimated; 0 otherwise.
    std::int64_t decimation = 0;
    // Columns of an exact doubling (doubles() in stepping.hpp) of pixels of 1, 2 or 4 channels
    // where the kernels have the form: rows are doubled.
    bool doublesColumns = false;
    // The columns' stepping and lengths, always; the arrays (in storage) only where rows are
    // resampled through the map, that is, by kernels that do not walk across rows themselves and
    // with no copy, decimation or doubling across.
    detail::ColumnMap map;
    std::unique_ptr<std::uint8_t[]> storage;
};

namespace detail {

// The sizes of a plan or a whole-image scale: pixels, and samples per pixel.
struct ImageSizes {
    std::int32_t sourceWidth;
    std::int32_t sourceHeight;
    std::int32_t targetWidth;
    std::int32_t targetHeight;
    std::int32_t channels;
};

// Fills a plan as constructed (or as a failed preparePlan left it) for the sizes, all at least 1,
// channels 1 to kMaxChannels, with these row kernels. False, with the plan unusable, when its
// column map's memory cannot be had; never with the walking kernels, which need none.
bool preparePlan(ScalePlan& plan, const RowKernels& kernels, const ImageSizes& sizes,
                 float midpointFraction);

// A whole image of valid sizes, its rows where `rows` says (sourceFirstRow 0), through a plan
// with these kernels, or, for a small target of one channel and kernels that do not walk across
// rows, in closed form (small_plane.hpp). Without memory for the column map the plan takes the
// walking kernels: the same image, and no memory at all.
void scaleWith(const RowKernels& kernels, const ImageSizes& sizes, const BandRows& rows,
               float midpointFraction);

// The one check of a band's arguments: the source rows it needs, or {0, 0} when it is refused.
SourceRows rowsFor(const ScalePlan* plan, std::int32_t firstRow, std::int32_t rowCount);

// scalePlane with these kernels: its checks, then scaleWith on gap-free rows.
void scalePlaneWith(const RowKernels& kernels, std::uint8_t* target, const std::uint8_t* source,
                    std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t targetWidth,
                    std::int32_t targetHeight, float midpointFraction);

}  // namespace detail
}  // namespace scaling
