// SPDX-License-Identifier: MIT
// The one blend of the scaler: every averaged sample, in every set, is this mean (the vector sets'
// average instructions are checked against it), and the public averageSamples returns it.
#pragma once

#include <cstdint>

namespace scaling::detail {

// (a + b) >> 1 of two samples of type Sample (8 or 16 bits): their mean, truncated. The sum of
// two 16-bit samples fits an unsigned int.
template <typename Sample>
constexpr Sample meanAs(unsigned a, unsigned b) {
    return static_cast<Sample>((a + b) >> 1);
}

// The mean of two 8-bit samples.
constexpr std::uint8_t meanOf(unsigned a, unsigned b) {
    return meanAs<std::uint8_t>(a, b);
}

}  // namespace scaling::detail
