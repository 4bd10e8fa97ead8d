// SPDX-License-Identifier: MIT
// The loop over a row's whole vector blocks that the decimating and doubling forms share.
// Internal linkage on purpose, as in every header of kernels/forms: each kernel file gets its own
// copy built for its instruction set, and none can stand in for another's at link time.
#pragma once

#include <cstdint>

namespace scaling::detail {
namespace {

// Calls block(i) for i = 0, kWidth, 2 * kWidth ... while a block fits before end, then, where
// mayOverlap, once more for the block ending at end, over samples already made (with the same
// values; not where a blend is written over upper, which that block would read again). Returns
// where what the blocks made ends.
template <std::int64_t kWidth, typename Block>
std::int64_t blocksUpTo(std::int64_t end, bool mayOverlap, Block block) {
    std::int64_t i = 0;
    for (; i + kWidth <= end; i += kWidth) {
        block(i);
    }
    if (i < end && end >= kWidth && mayOverlap) {
        block(end - kWidth);
        i = end;
    }
    return i;
}

}  // namespace
}  // namespace scaling::detail
