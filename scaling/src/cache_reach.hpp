// SPDX-License-Identifier: MIT
// How much the processor's cache keeps, for the choice of storing rows past it.
#pragma once

#include <cstdint>

namespace scaling::detail {

// Whether bytes touched once per plane are too many for the last-level cache to keep from one
// plane to the next: more than half of it (the other half left to whatever else runs). Measured
// on a processor with a 32 MiB cache, copying and averaging rows down a plane: stores past the
// cache 1.5x faster from 20 MiB of source and target on, 1.2x slower at 14 MiB, and as fast at
// 18 MiB.
bool outgrowsCache(std::int64_t bytes);

}  // namespace scaling::detail
