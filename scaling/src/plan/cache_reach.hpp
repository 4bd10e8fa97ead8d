// SPDX-License-Identifier: MIT
// How much the processor's cache keeps, for the choice of storing rows past it.
#pragma once

#include <cstdint>

namespace scaling::detail {

// Bytes touched once per plane that the last-level cache, shared with whatever else runs, is not
// counted on to keep from one plane to the next. A fixed figure, measured on a processor whose
// cores share 32 MiB (height-only scaling, rows copied and averaged): stores past the cache were
// 1.3 to 1.8x faster from 20 MiB of source and target on, as fast at 18 MiB and 1.1x slower at
// 14 MiB. The C library's figure for that cache cannot stand in for it: in a virtual machine on
// that processor it names 384 MiB, every core complex's cache added up.
constexpr std::int64_t kCacheKeeps = std::int64_t{16} << 20;

inline bool outgrowsCache(std::int64_t bytes) {
    return bytes > kCacheKeeps;
}

}  // namespace scaling::detail
