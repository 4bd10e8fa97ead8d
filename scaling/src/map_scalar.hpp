// Sample-by-sample application of a column map, for row tails and blocks the vector kernels leave.
// Internal linkage on purpose: each kernel file gets its own copy built for its instruction set,
// and none can stand in for another's at link time.
#pragma once

#include <cstdint>

#include "column_map.hpp"

namespace scaling::detail {
namespace {

inline void resampleSamples(std::uint8_t* target, const std::uint8_t* row, const ColumnMap& map,
                            std::int64_t first, std::int64_t end) {
    for (std::int64_t i = first; i < end; ++i) {
        const std::uint32_t at = map.offset[i];
        // blend is 0 or 1: an unblended sample is averaged with itself.
        const unsigned a = row[at];
        const unsigned b = row[at + map.blend[i]];
        target[i] = static_cast<std::uint8_t>((a + b) >> 1);
    }
}

inline void averageSamplesFrom(std::uint8_t* target, const std::uint8_t* a, const std::uint8_t* b,
                               std::int64_t first, std::int64_t end) {
    for (std::int64_t i = first; i < end; ++i) {
        target[i] = static_cast<std::uint8_t>((static_cast<unsigned>(a[i]) + b[i]) >> 1);
    }
}

}  // namespace
}  // namespace scaling::detail
