// SPDX-License-Identifier: MIT
// The one blend of the scaler: every averaged sample, in every set, is this mean (the vector sets'
// average instructions are checked against it), and the public averageSamples returns it.
#pragma once

#include <cstdint>

namespace scaling::detail {

// (a + b) >> 1 of two samples: their mean, truncated.
constexpr std::uint8_t meanOf(unsigned a, unsigned b) {
    return static_cast<std::uint8_t>((a + b) >> 1);
}

}  // namespace scaling::detail
