// SPDX-License-Identifier: MIT
// The line scaler of the variants with a column map. A line's map is made chunk by chunk on the
// stack, so scaleLine takes no memory; planes go through a plan instead (scale_plan.hpp).
#pragma once

#include <cstdint>

#include "kernels/row_kernels.hpp"

namespace scaling::detail {

void scaleLineMapped(const RowKernels& kernels, std::uint8_t* target, const std::uint8_t* source,
                     std::int32_t sourceLength, std::int32_t targetLength, float midpointFraction);
// The same of 16-bit samples, through the kernels' 16-bit set (RowKernels::sixteenBit).
void scaleLineMapped(const RowKernels& kernels, std::uint16_t* target, const std::uint16_t* source,
                     std::int32_t sourceLength, std::int32_t targetLength, float midpointFraction);

}  // namespace scaling::detail
