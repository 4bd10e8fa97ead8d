// SPDX-License-Identifier: MIT
// The band walk: a band of target rows made from a plan, row after row, from just the source rows
// it needs and with the rows it has already made as its only working memory.
#pragma once

#include <cstdint>

#include "scale_plan.hpp"
#include "stepping.hpp"

namespace scaling::detail {

// The walk down the plane at target row t, in closed form; past the walked rows it stays where
// the walk ended. Any band starts from it, so every cut into bands gives the same rows.
Walk walkAt(const ScalePlan& plan, std::int64_t t);

// Target rows firstRow .. endRow - 1 into target; source points at source row sourceFirstRow.
// The arguments are checked by the caller.
void scaleBand(const ScalePlan& plan, std::uint8_t* target, const std::uint8_t* source,
               std::int64_t sourceFirstRow, std::int64_t firstRow, std::int64_t endRow);

}  // namespace scaling::detail
