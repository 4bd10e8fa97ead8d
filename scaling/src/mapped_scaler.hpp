// The scalers built on a column map and a set of row kernels: the horizontal stepping is worked
// out once per call, rows are resampled straight into the target where they are not blended, and
// a target row that equals one already made is copied.
#pragma once

#include <cstdint>

#include "row_kernels.hpp"

namespace scaling::detail {

void scaleLineMapped(const RowKernels& kernels, std::uint8_t* target, const std::uint8_t* source,
                     std::int32_t sourceLength, std::int32_t targetLength, float midpointFraction);

void scalePlaneMapped(const RowKernels& kernels, std::uint8_t* target, const std::uint8_t* source,
                      std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t targetWidth,
                      std::int32_t targetHeight, float midpointFraction);

}  // namespace scaling::detail
