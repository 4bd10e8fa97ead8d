// What a plan holds, and the plane scaler every public entry shares: a band of target rows made
// from a plan, the whole plane being the one-band case.
#pragma once

#include <cstdint>
#include <memory>

#include "scaling/plan.hpp"
#include "stepping.hpp"
#if !defined(SCALING_PLAIN_ONLY)
#include "column_map.hpp"
#endif

namespace scaling {

namespace detail {
struct RowKernels;
}

struct ScalePlan {
    std::int32_t sourceWidth = 0;
    std::int32_t sourceHeight = 0;
    std::int32_t targetWidth = 0;
    std::int32_t targetHeight = 0;
    float midpointFraction = 0.5f;
    detail::Stepping rows{};
    // Equal widths that never blend across: a resampled row is the source row itself.
    bool copiesColumns = false;
    bool copiesRows = false;
    // The variant's row operations: resampling through the column map, averaging rows, and the
    // exact reductions and doublings across. Kept with equal widths too, where rows are copied or
    // averaged but never resampled. Null: the plain row walk and a sample-by-sample average; no
    // column map.
    const detail::RowKernels* kernels = nullptr;
    // Columns of an exact reduction (every target sample source sample i * decimation, none
    // blended): rows are decimated, with no column map; 0 otherwise.
    std::int64_t decimation = 0;
    // Columns of an exact doubling (doubles() in stepping.hpp): rows are doubled, with no column
    // map.
    bool doublesColumns = false;
    // Row and plane copies: the variant's own, whose speed does not depend on where the target
    // lies against the source; the C library's for the plain row walk.
    void (*copy)(std::uint8_t* target, const std::uint8_t* source, std::int64_t count) = nullptr;
#if !defined(SCALING_PLAIN_ONLY)
    detail::ColumnMap map;
#endif
    std::unique_ptr<std::uint8_t[]> storage;  // the column map's arrays
};

namespace detail {

// Fills plan for the sizes (all at least 1) with the given row kernels, or with none (the plain
// row walk, which needs no memory). False, with plan unusable, when its memory cannot be had.
bool preparePlan(ScalePlan& plan, const RowKernels* kernels, std::int32_t sourceWidth,
                 std::int32_t sourceHeight, std::int32_t targetWidth, std::int32_t targetHeight,
                 float midpointFraction);

// scalePlane through a plan with these kernels (null: the plain row walk); with kernels, a small
// target is made in closed form instead (small_plane.hpp). Without memory for the plan it makes
// the same plane through the plain row walk, which needs none.
void scalePlaneWith(const RowKernels* kernels, std::uint8_t* target, const std::uint8_t* source,
                    std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t targetWidth,
                    std::int32_t targetHeight, float midpointFraction);

}  // namespace detail
}  // namespace scaling
