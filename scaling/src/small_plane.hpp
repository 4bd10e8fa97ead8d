// SPDX-License-Identifier: MIT
// Small targets (at most 64 samples wide and 1024 samples in all), in closed form: every target
// sample straight from its source samples, without the column map and working rows that pay off
// only over longer rows. The bytes are the plain scaler's.
#pragma once

#include <cstdint>

namespace scaling::detail {

// True when scaleSmallPlane is the faster way to a target of this size.
bool isSmallTarget(std::int32_t targetWidth, std::int32_t targetHeight);

// scalePlane's contract, for targets that isSmallTarget accepts; writes nothing for others.
void scaleSmallPlane(std::uint8_t* target, const std::uint8_t* source, std::int32_t sourceWidth,
                     std::int32_t sourceHeight, std::int32_t targetWidth, std::int32_t targetHeight,
                     float midpointFraction);

}  // namespace scaling::detail
