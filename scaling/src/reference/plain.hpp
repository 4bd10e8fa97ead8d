// SPDX-License-Identifier: MIT
// The scalers exactly as scaling.hpp states them, one sample and one row at a time, with loops of
// their own (only the step sizes come from stepping.hpp). They are the reference that every
// variant must reproduce bit for bit.
#pragma once

#include <cstdint>

namespace scaling::plain {

void scaleLine(std::uint8_t* target, const std::uint8_t* source, std::int32_t sourceLength,
               std::int32_t targetLength, float midpointFraction);

void scalePlane(std::uint8_t* target, const std::uint8_t* source, std::int32_t sourceWidth,
                std::int32_t sourceHeight, std::int32_t targetWidth, std::int32_t targetHeight,
                float midpointFraction);

// The same plane of 16-bit samples: the same stepping, the same blend ((a + b) >> 1).
void scalePlane(std::uint16_t* target, const std::uint16_t* source, std::int32_t sourceWidth,
                std::int32_t sourceHeight, std::int32_t targetWidth, std::int32_t targetHeight,
                float midpointFraction);

}  // namespace scaling::plain
