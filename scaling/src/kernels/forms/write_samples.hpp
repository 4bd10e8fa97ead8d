// SPDX-License-Identifier: MIT
// Writing samples made one at a time, eight to a 64-bit store: a byte store per sample, each
// after its own load, measured 3 to 4 times slower on an AMD processor.
// Internal linkage, as in every header of kernels/forms: files built for different instruction sets
// each get their own copy.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace scaling::detail {
namespace {

// target[x] = sample(x) for first <= x < end.
template <typename Sample>
inline void writeSamples(std::uint8_t* target, std::int64_t first, std::int64_t end,
                         Sample sample) {
    std::int64_t x = first;
    // The first sample in the lowest byte: the word's bytes in memory order on little-endian.
    for (; std::endian::native == std::endian::little && x + 8 <= end; x += 8) {
        std::uint64_t word = 0;
        for (int k = 7; k >= 0; --k) {
            word = word << 8 | sample(x + k);
        }
        std::memcpy(target + x, &word, sizeof word);
    }
    for (; x < end; ++x) {
        target[x] = sample(x);
    }
}

}  // namespace
}  // namespace scaling::detail
