// SPDX-License-Identifier: MIT
// Running a benchmark case through one scalePlane variant, and back to the start variant after it.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "variants.hpp"

namespace bench {

// Routes the public functions through variant; false, with the case marked skipped, where this
// processor cannot run it.
inline bool selectVariant(benchmark::State& state, const std::string& variant) {
    if (scaling::detail::useVariant(variant))
        return true;
    state.SkipWithError("variant not available");
    return false;
}

inline void restoreVariant() {
    scaling::detail::useVariant(std::string(scaling::detail::startVariant().name));
}

}  // namespace bench
