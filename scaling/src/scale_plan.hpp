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
}

struct ScalePlan {
    std::int32_t sourceWidth = 0;
    std::int32_t sourceHeight = 0;
    std::int32_t targetWidth = 0;
    std::int32_t targetHeight = 0;
    detail::Stepping rowStepping{};
    // Equal widths that never blend across: a resampled row is the source row itself.
    bool copiesColumns = false;
    bool copiesRows = false;
    // The row kernels every row goes through; never null once the plan is made. The variant's,
    // with equal widths too (rows are then copied and averaged, never resampled); the per-sample
    // ones for a row the variant's vector blocks cannot take (kernelsFor); the walking ones for
    // the plain variant and for a scalePlane whose column map cannot be had.
    const detail::RowKernels* kernels = nullptr;
    // Columns of an exact reduction (every target sample source sample i * decimation, none
    // blended) where the kernels have the form: rows are decimated; 0 otherwise.
    std::int64_t decimation = 0;
    // Columns of an exact doubling (doubles() in stepping.hpp) where the kernels have the form:
    // rows are doubled.
    bool doublesColumns = false;
    // The columns' stepping and lengths, always; the arrays (in storage) only where rows are
    // resampled through the map, that is, by kernels that do not walk across rows themselves and
    // with no copy, decimation or doubling across.
    detail::ColumnMap map;
    std::unique_ptr<std::uint8_t[]> storage;
};

namespace detail {

// Fills a plan as constructed (or as a failed preparePlan left it) for the sizes, all at least 1,
// with these row kernels. False, with the plan unusable, when its column map's memory cannot be
// had; never with the walking kernels, which need none.
bool preparePlan(ScalePlan& plan, const RowKernels& kernels, std::int32_t sourceWidth,
                 std::int32_t sourceHeight, std::int32_t targetWidth, std::int32_t targetHeight,
                 float midpointFraction);

// scalePlane through a plan with these kernels, or, for a small target and kernels that do not
// walk across rows, in closed form (small_plane.hpp). Without memory for the column map the plan
// takes the walking kernels: the same plane, and no memory at all.
void scalePlaneWith(const RowKernels& kernels, std::uint8_t* target, const std::uint8_t* source,
                    std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t targetWidth,
                    std::int32_t targetHeight, float midpointFraction);

}  // namespace detail
}  // namespace scaling
