// SPDX-License-Identifier: MIT
#include "cache_reach.hpp"

#if __has_include(<unistd.h>)
#include <unistd.h>
#endif

namespace scaling::detail {

namespace {

// Where the C library cannot say, the size of the processor measured.
constexpr std::int64_t kAssumedCache = std::int64_t{32} << 20;

std::int64_t lastLevelCache() {
#if defined(_SC_LEVEL3_CACHE_SIZE)
    const long level3 = sysconf(_SC_LEVEL3_CACHE_SIZE);
    if (level3 > 0) {
        return level3;
    }
#endif
    return kAssumedCache;
}

}  // namespace

bool outgrowsCache(std::int64_t bytes) {
    static const std::int64_t kept = lastLevelCache() / 2;
    return bytes > kept;
}

}  // namespace scaling::detail
