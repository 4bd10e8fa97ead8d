// SPDX-License-Identifier: MIT
// Two rows averaged, in vectors.
// Internal linkage on purpose, as in every header of kernels/forms: each kernel file gets its own
// copy built for its instruction set, and none can stand in for another's at link time.
#pragma once

#include <cstdint>

#include "kernels/forms/instruction_set.hpp"
#include "kernels/forms/per_sample.hpp"
#include "kernels/forms/sample_range.hpp"

namespace scaling::detail {
namespace {

template <InstructionSet Isa>
void averageWith(std::uint8_t* target, const std::uint8_t* a, const std::uint8_t* b,
                 std::int64_t length) {
    std::int64_t i = 0;
    for (; i + Isa::kWidth <= length; i += Isa::kWidth) {
        Isa::store(target + i, Isa::average(Isa::load(a + i), Isa::load(b + i)));
    }
    averageRange<SampleOf<Isa>>(target, a, b, i, length);
}

}  // namespace
}  // namespace scaling::detail
