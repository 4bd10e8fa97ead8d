// SPDX-License-Identifier: MIT
// Buffers that fault on the first access past their end (or before their start): the bytes sit
// flush against an inaccessible page, so an out-of-bounds read or write crashes the test at once.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace testsupport {

enum class Guard { After, Before };

class GuardedBuffer {
  public:
    explicit GuardedBuffer(std::size_t size, Guard guard = Guard::After) : size_(size) {
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t dataPages = (size + page - 1) / page;
        mappedSize_ = (dataPages + 1) * page;
        void* base =
            mmap(nullptr, mappedSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED) {
            throw std::runtime_error("mmap failed");
        }
        mapping_ = static_cast<std::uint8_t*>(base);
        if (guard == Guard::After) {
            mprotect(mapping_ + dataPages * page, page, PROT_NONE);
            data_ = mapping_ + dataPages * page - size;
        } else {
            mprotect(mapping_, page, PROT_NONE);
            data_ = mapping_ + page;
        }
    }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;
    ~GuardedBuffer() { munmap(mapping_, mappedSize_); }

    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::uint8_t& operator[](std::size_t i) { return data_[i]; }

  private:
    std::size_t size_;
    std::size_t mappedSize_ = 0;
    std::uint8_t* mapping_ = nullptr;
    std::uint8_t* data_ = nullptr;
};

// A page that faults on any access: a pointer into it proves that nothing is read or written.
class NoAccessPage {
  public:
    NoAccessPage() {
        size_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        void* base = mmap(nullptr, size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED) {
            throw std::runtime_error("mmap failed");
        }
        page_ = static_cast<std::uint8_t*>(base);
    }
    NoAccessPage(const NoAccessPage&) = delete;
    NoAccessPage& operator=(const NoAccessPage&) = delete;
    ~NoAccessPage() { munmap(page_, size_); }
    std::uint8_t* data() { return page_; }

  private:
    std::size_t size_ = 0;
    std::uint8_t* page_ = nullptr;
};

// A target with sentinel bytes on both sides, checked after the call.
class FencedTarget {
  public:
    static constexpr std::size_t kFence = 64;
    static constexpr std::uint8_t kSentinel = 0xA5;

    explicit FencedTarget(std::size_t size)
        : size_(size), bytes_(new std::uint8_t[size + 2 * kFence]) {
        std::memset(bytes_, kSentinel, size + 2 * kFence);
    }
    FencedTarget(const FencedTarget&) = delete;
    FencedTarget& operator=(const FencedTarget&) = delete;
    ~FencedTarget() { delete[] bytes_; }

    std::uint8_t* data() { return bytes_ + kFence; }
    const std::uint8_t* data() const { return bytes_ + kFence; }
    std::size_t size() const { return size_; }
    bool fencesIntact() const {
        for (std::size_t i = 0; i < kFence; ++i) {
            if (bytes_[i] != kSentinel || bytes_[kFence + size_ + i] != kSentinel) {
                return false;
            }
        }
        return true;
    }

  private:
    std::size_t size_;
    std::uint8_t* bytes_;
};

}  // namespace testsupport
