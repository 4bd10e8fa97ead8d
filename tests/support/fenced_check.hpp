// SPDX-License-Identifier: MIT
// The one comparison of a fenced target with the samples it must hold, for the tests (as an
// assertion) and the fuzzers (as an abort) alike.
#pragma once

#include <cstddef>
#include <string>

#include "guarded_buffer.hpp"
#include "samples.hpp"

namespace testsupport {

// Empty when target holds exactly expected and its fences are intact; else what is wrong: the
// fences, or the first sample that differs.
inline std::string mismatchIn(const FencedTarget& target, const Samples& expected) {
    if (!target.fencesIntact())
        return "wrote outside its target";
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (target.data()[i] != expected[i]) {
            return "sample " + std::to_string(i) + " of " + std::to_string(expected.size()) +
                   " is " + std::to_string(target.data()[i]) + ", expected " +
                   std::to_string(expected[i]);
        }
    }
    return {};
}

}  // namespace testsupport
