// SPDX-License-Identifier: MIT
// Rows and planes of 8-bit (and 16-bit) samples as the tests hold them, and random ones drawn from
// a seeded generator, so a failing case comes back on every run. Shares no code with the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace testsupport {

using Samples = std::vector<std::uint8_t>;
using Samples16 = std::vector<std::uint16_t>;

// Fills count samples at data, each drawn uniformly from 0..255.
inline void fillRandom(std::mt19937& rng, std::uint8_t* data, std::size_t count) {
    std::uniform_int_distribution<int> value(0, 255);
    for (std::size_t i = 0; i < count; ++i)
        data[i] = static_cast<std::uint8_t>(value(rng));
}

// Fills count 16-bit samples at data, each drawn uniformly from 0..65535.
inline void fillRandom(std::mt19937& rng, std::uint16_t* data, std::size_t count) {
    std::uniform_int_distribution<int> value(0, 65535);
    for (std::size_t i = 0; i < count; ++i)
        data[i] = static_cast<std::uint16_t>(value(rng));
}

inline Samples randomSamples(std::mt19937& rng, std::size_t count) {
    Samples samples(count);
    fillRandom(rng, samples.data(), count);
    return samples;
}

}  // namespace testsupport
