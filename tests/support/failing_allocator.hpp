// SPDX-License-Identifier: MIT
// Makes operator new fail on request, for tests of what code does when memory runs out. Linked
// into a test binary of its own (it replaces the global allocation functions there). Every form of
// operator new counts: the throwing ones then throw std::bad_alloc, the nothrow ones return null.
#pragma once

#include <cstddef>
#include <limits>

namespace testsupport {

struct AllocationFailures {
    // Requests of more than this many bytes fail.
    std::size_t failAbove = std::numeric_limits<std::size_t>::max();
    // After this many successful requests, every request fails.
    std::size_t failAfter = std::numeric_limits<std::size_t>::max();
};

// Fails allocations as `failures` says for the scope's lifetime; counts requests while it lasts.
class FailingAllocations {
  public:
    explicit FailingAllocations(AllocationFailures failures);
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
    ~FailingAllocations();

    std::size_t requests() const;  // every request since the scope began, failed or not
    std::size_t failed() const;
};

// Every allocation fails.
inline AllocationFailures everyAllocation() {
    AllocationFailures failures;
    failures.failAfter = 0;
    return failures;
}

}  // namespace testsupport
