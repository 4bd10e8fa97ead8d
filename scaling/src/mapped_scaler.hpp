// The line scaler built on a column map and a set of row kernels (the plane scaler is in
// plane_rows.hpp): the horizontal stepping is worked out chunk by chunk on the stack.
#pragma once

#include <cstdint>

#include "row_kernels.hpp"

namespace scaling::detail {

void scaleLineMapped(const RowKernels& kernels, std::uint8_t* target, const std::uint8_t* source,
                     std::int32_t sourceLength, std::int32_t targetLength, float midpointFraction);

// The kernels that do a row of these lengths: the given ones, or the per-sample ones where a row
// is shorter than one vector block or a reduction goes past what the shuffle windows span.
const RowKernels& kernelsFor(const RowKernels& kernels, std::int64_t sourceLength,
                             std::int64_t targetLength);

}  // namespace scaling::detail
