// SPDX-License-Identifier: MIT
// The process's first call into the library takes no memory: the table of variants must already be
// there, not be made (with memory) by this call. A binary of its own with no other test, since
// tests made per variant ask the library for its variants before any test runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "scaling/scaling.hpp"
#include "support/failing_allocator.hpp"

namespace {

using testsupport::everyAllocation;
using testsupport::FailingAllocations;

TEST(Memory, TheFirstCallTakesNoMemory) {
    const std::uint8_t source[] = {10, 20, 30, 40};
    std::uint8_t target[8] = {};
    std::size_t requests;
    {
        FailingAllocations noMemory(everyAllocation());
        scaling::scaleLine(target, source, 4, 8, 0.5f);
        requests = noMemory.requests();
    }
    EXPECT_EQ(requests, 0u);
    const std::uint8_t expected[] = {10, 15, 20, 25, 30, 35, 40, 40};
    EXPECT_TRUE(std::equal(target, target + 8, expected));
}

}  // namespace
