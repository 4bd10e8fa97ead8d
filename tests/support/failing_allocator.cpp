// SPDX-License-Identifier: MIT
#include "failing_allocator.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace testsupport {

namespace {

std::atomic<bool> active{false};
std::atomic<std::size_t> failAbove{0}, failAfter{0}, succeeded{0}, requested{0}, refused{0};

// Null when the request is to fail.
void* allocate(std::size_t size, std::size_t alignment) {
    if (active.load(std::memory_order_relaxed)) {
        requested.fetch_add(1, std::memory_order_relaxed);
        if (size > failAbove.load(std::memory_order_relaxed) ||
            succeeded.load(std::memory_order_relaxed) >=
                failAfter.load(std::memory_order_relaxed)) {
            refused.fetch_add(1, std::memory_order_relaxed);
            return nullptr;
        }
        succeeded.fetch_add(1, std::memory_order_relaxed);
    }
    const std::size_t bytes = size == 0 ? 1 : size;
    if (alignment <= alignof(std::max_align_t)) {
        return std::malloc(bytes);
    }
    return std::aligned_alloc(alignment, (bytes + alignment - 1) / alignment * alignment);
}

void* allocateOrThrow(std::size_t size, std::size_t alignment) {
    void* p = allocate(size, alignment);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

}  // namespace

FailingAllocations::FailingAllocations(AllocationFailures failures) {
    failAbove.store(failures.failAbove);
    failAfter.store(failures.failAfter);
    succeeded.store(0);
    requested.store(0);
    refused.store(0);
    active.store(true);
}

FailingAllocations::~FailingAllocations() {
    active.store(false);
}

std::size_t FailingAllocations::requests() const {
    return requested.load();
}

std::size_t FailingAllocations::failed() const {
    return refused.load();
}

}  // namespace testsupport

using testsupport::allocate;
using testsupport::allocateOrThrow;

void* operator new(std::size_t size) {
    return allocateOrThrow(size, 0);
}
void* operator new[](std::size_t size) {
    return allocateOrThrow(size, 0);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, 0);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
