// The horizontal stepping of one row, worked out once and applied to many: per target sample the
// source sample it starts from and whether it is averaged with the next one, plus, for the vector
// kernels, byte-shuffle masks over 16-byte source windows.
#pragma once

#include <cstdint>

#include "stepping.hpp"

namespace scaling::detail {

// Target samples handled by one byte shuffle.
inline constexpr int kGroupWidth = 16;
// 16-byte source windows one group may span; a group spanning more (a reduction below about a
// quarter) is done sample by sample.
inline constexpr int kMaxWindows = 4;

// Equal lengths copy the row unless every sample blends (a midpoint of 0).
inline bool copiesRow(const Stepping& step, std::int64_t sourceLength, std::int64_t targetLength) {
    return sourceLength == targetLength && (step.midpoint > 0 || step.count == 0);
}

// groupsPerBlock groups of kGroupWidth consecutive target samples, done by one vector operation.
struct ShuffleBlock {
    std::uint32_t base[2];  // the first source sample of each group's first window
    // Windows to walk; 0 when a window would reach past the source or there are too many, and
    // the block is done sample by sample.
    std::uint32_t windows;
};

struct ColumnMap {
    std::int64_t length = 0;          // target samples described
    std::uint32_t* offset = nullptr;  // per target sample: its source sample
    std::uint8_t* blend = nullptr;    // per target sample: 1 to average with offset + 1
    int groupsPerBlock = 1;
    std::int64_t blockCount = 0;  // leading full blocks; the rest is done sample by sample
    ShuffleBlock* blocks = nullptr;
    // Block after block, window after window: a "take" then a "take averaged" mask of blockWidth
    // bytes each. A lane holds its sample's place in the window, or 0x80 (which shuffles in 0)
    // when the sample lies in another window or belongs to the other mask.
    std::uint8_t* masks = nullptr;
};

// Array sizes for a map of `length` target samples.
inline std::int64_t blockCountFor(std::int64_t length, int groupsPerBlock) {
    return length / (kGroupWidth * groupsPerBlock);
}
inline std::int64_t maskBytesFor(std::int64_t length, int groupsPerBlock) {
    return blockCountFor(length, groupsPerBlock) * kMaxWindows * 2 * kGroupWidth * groupsPerBlock;
}

// Where the row walk stands: the next target sample, its source sample and error term.
struct ColumnWalk {
    std::int64_t t = 0;
    std::int64_t s = 0;
    std::int64_t error = 0;
};

// Fills map.length entries of map (its arrays sized as above) with the next target samples of
// the walk, stepping exactly as the plain row walk does, and advances the walk. A blend whose
// neighbour would lie past the row's end (only a fraction below 0.5 asks for one) is dropped:
// the plain walk pairs the last sample with itself, which averages to the same value.
void fillColumnMap(ColumnMap& map, const Stepping& step, std::int64_t sourceLength,
                   std::int64_t targetLength, ColumnWalk& walk);

}  // namespace scaling::detail
