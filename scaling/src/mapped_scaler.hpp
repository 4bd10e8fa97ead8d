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

// Target rows firstRow .. firstRow + rowCount - 1 of the plane scalePlaneMapped makes, written
// from target on. source points at source row sourceFirstRow, and must hold every row those
// target rows are made from (sourceRowsFor in plane_rows.hpp).
void scalePlaneRowsMapped(const RowKernels& kernels, std::uint8_t* target,
                          const std::uint8_t* source, std::int32_t sourceFirstRow,
                          std::int32_t sourceWidth, std::int32_t sourceHeight,
                          std::int32_t targetWidth, std::int32_t targetHeight,
                          float midpointFraction, std::int32_t firstRow, std::int32_t rowCount);

}  // namespace scaling::detail
