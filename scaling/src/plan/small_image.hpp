// SPDX-License-Identifier: MIT
// Small targets of four interleaved channels (at most 64 pixels wide and 1024 pixels in all), in
// closed form as small planes are: each target pixel straight from its source pixels, a pixel
// one 32-bit word, without the plan, column map and working rows whose making costs more than
// such a target's rows. The bytes are the plain scaler's, channel by channel.
#pragma once

#include <cstdint>

namespace scaling::detail {

inline constexpr std::int32_t kSmallImageChannels = 4;

// scaleImage's contract for four channels and targets that isSmallTarget accepts in pixels, with
// rows the strides apart (negative for rows stored bottom-up); writes nothing for others.
void scaleSmallImage(std::uint8_t* target, std::int64_t targetStride, const std::uint8_t* source,
                     std::int64_t sourceStride, std::int32_t sourceWidth, std::int32_t sourceHeight,
                     std::int32_t targetWidth, std::int32_t targetHeight, float midpointFraction);

}  // namespace scaling::detail
