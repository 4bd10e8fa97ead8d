// SPDX-License-Identifier: MIT
// Checks shared by the fuzz targets. A failed check prints what was called and aborts, which
// libFuzzer reports as a crash and saves the input for.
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

// Sets every target sample to the complement of what is expected, so a sample the scaler fails to
// write cannot match by chance.
inline void prefillWithComplement(testsupport::FencedTarget& target,
                                  const std::vector<std::uint8_t>& expected) {
    for (std::size_t i = 0; i < expected.size(); ++i) {
        target.data()[i] = static_cast<std::uint8_t>(~expected[i]);
    }
}

inline void expectOutput(const std::string& call, const testsupport::FencedTarget& target,
                         const std::vector<std::uint8_t>& expected) {
    const std::string mismatch = testsupport::mismatchIn(target, expected);
    if (!mismatch.empty()) {
        fail(call, mismatch);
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
