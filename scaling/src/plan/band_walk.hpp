// SPDX-License-Identifier: MIT
// The band walk: a band of target rows made from a plan, row after row, from just the source rows
// it needs and with the rows it has already made as its only working memory.
#pragma once

#include <cstdint>

#include "plan/scale_plan.hpp"
#include "walk/stepping.hpp"

namespace scaling::detail {

// The walk down the plane at target row t, in closed form; past the walked rows it stays where
// the walk ended. Any band starts from it, so every cut into bands gives the same rows.
Walk walkAt(const ScalePlan& plan, std::int64_t t);

// Where a band's rows lie: target is target row firstRow and source source row sourceFirstRow,
// each row `stride` bytes after the one before it (negative for rows stored bottom-up).
struct BandRows {
    std::uint8_t* target;
    std::int64_t targetStride;
    const std::uint8_t* source;
    std::int64_t sourceStride;
    std::int64_t sourceFirstRow;
};

// Target rows firstRow .. endRow - 1. The arguments are checked by the caller.
void walkBand(const ScalePlan& plan, const BandRows& rows, std::int64_t firstRow,
              std::int64_t endRow);

}  // namespace scaling::detail
