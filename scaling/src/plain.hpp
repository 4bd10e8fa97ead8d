// The scalers exactly as the row walk describes them, one sample and one row at a time. They are
// the reference that every faster path must reproduce bit for bit.
#pragma once

#include <cstdint>

namespace scaling::plain {

void scaleLine(std::uint8_t* target, const std::uint8_t* source, std::int32_t sourceLength,
               std::int32_t targetLength, float midpointFraction);

// target[i] = averageSamples(target[i], what scaleLine writes at i): a row blended with another
// resampled row without a buffer for it.
void blendLine(std::uint8_t* target, const std::uint8_t* source, std::int32_t sourceLength,
               std::int32_t targetLength, float midpointFraction);

void scalePlane(std::uint8_t* target, const std::uint8_t* source, std::int32_t sourceWidth,
                std::int32_t sourceHeight, std::int32_t targetWidth, std::int32_t targetHeight,
                float midpointFraction);

}  // namespace scaling::plain
