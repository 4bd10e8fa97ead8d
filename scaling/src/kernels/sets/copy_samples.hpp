// SPDX-License-Identifier: MIT
// The row copy of the per-sample kernels: vector loads and stores where the build's baseline
// instruction set has them, so that, like the vector kernels' copy, its speed does not depend on
// where the target lies against the source.
#pragma once

#include <cstdint>

namespace scaling::detail {

// target[i] = source[i] for i < count; the two do not overlap.
void copySamplesPortable(std::uint8_t* target, const std::uint8_t* source, std::int64_t count);

}  // namespace scaling::detail
