// SPDX-License-Identifier: MIT
// Checks shared by the fuzz targets, on 8- and 16-bit samples. A failed check prints what was
// called and aborts, which libFuzzer reports as a crash and saves the input for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/fenced_check.hpp"
#include "support/guarded_buffer.hpp"

namespace fuzzsupport {

[[noreturn]] inline void fail(const std::string& call, const std::string& what) {
    std::fprintf(stderr, "FUZZ CHECK FAILED: %s: %s\n", call.c_str(), what.c_str());
    std::abort();
}

// Sets every target sample (8- or 16-bit) to the complement of what is expected, so a sample the
// scaler fails to write cannot match by chance.
template <typename Sample>
inline void prefillWithComplement(testsupport::FencedTarget& target,
                                  const std::vector<Sample>& expected) {
    auto* out = reinterpret_cast<Sample*>(target.data());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        out[i] = static_cast<Sample>(~expected[i]);
    }
}

template <typename Sample>
inline void expectOutput(const std::string& call, const testsupport::FencedTarget& target,
                         const std::vector<Sample>& expected) {
    if constexpr (sizeof(Sample) == 1) {
        const std::string mismatch = testsupport::mismatchIn(target, expected);
        if (!mismatch.empty()) {
            fail(call, mismatch);
        }
    } else {
        if (!target.fencesIntact()) {
            fail(call, "wrote outside its target");
        }
        const auto* made = reinterpret_cast<const Sample*>(target.data());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (made[i] != expected[i]) {
                fail(call, "sample " + std::to_string(i) + " of " +
                               std::to_string(expected.size()) + " is " + std::to_string(made[i]) +
                               ", expected " + std::to_string(expected[i]));
            }
        }
    }
}

inline void expectUntouched(const std::string& call, testsupport::FencedTarget& target,
                            std::uint8_t fill) {
    if (!target.fencesIntact()) {
        fail(call, "wrote outside the target");
    }
    const std::uint8_t* out = target.data();
    for (std::size_t i = 0; i < target.size(); ++i) {
        if (out[i] != fill) {
            fail(call, "wrote sample " + std::to_string(i) + " although the call is refused");
        }
    }
}

}  // namespace fuzzsupport
