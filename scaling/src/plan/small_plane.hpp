// SPDX-License-Identifier: MIT
// Small targets (at most 64 samples wide and 1024 samples in all), in closed form: every target
// sample straight from its source samples, without the column map and working rows that pay off
// only over longer rows. The bytes are the plain scaler's.
#pragma once

#include <cstdint>

#include "walk/stepping.hpp"

namespace scaling::detail {

inline constexpr std::int32_t kSmallTargetWidth = 64;
inline constexpr std::int64_t kSmallTargetSamples = 1024;

// True when scaleSmallPlane is the faster way to a target of this size. Inline: a target this
// small takes well under a microsecond, so even a call is worth saving.
inline bool isSmallTarget(std::int32_t targetWidth, std::int32_t targetHeight) {
    return targetWidth <= kSmallTargetWidth &&
           std::int64_t{targetWidth} * targetHeight <= kSmallTargetSamples;
}

// The arguments both small-target routes take: both pointers, valid sizes and a small target
// (in pixels for scaleSmallImage). The one guard of both, so they refuse alike.
inline bool takesSmallTargetArguments(const std::uint8_t* target, const std::uint8_t* source,
                                      std::int32_t sourceWidth, std::int32_t sourceHeight,
                                      std::int32_t targetWidth, std::int32_t targetHeight) {
    return target != nullptr && source != nullptr &&
           sizesValid(sourceWidth, sourceHeight, targetWidth, targetHeight) &&
           isSmallTarget(targetWidth, targetHeight);
}

// scalePlane's contract, for targets that isSmallTarget accepts, with rows the strides apart
// (negative for rows stored bottom-up); writes nothing for others.
void scaleSmallPlane(std::uint8_t* target, std::int64_t targetStride, const std::uint8_t* source,
                     std::int64_t sourceStride, std::int32_t sourceWidth, std::int32_t sourceHeight,
                     std::int32_t targetWidth, std::int32_t targetHeight, float midpointFraction);

}  // namespace scaling::detail
