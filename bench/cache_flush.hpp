// SPDX-License-Identifier: MIT
// Drops a buffer from every cache level, for the cold cases. A flush, not a rotation through
// planes of several times the last-level cache: it gives one state whatever share of its planes a
// case reads (every byte in memory; page translations and code warm) and no more memory than the
// warm case. A rotation measured up to 1.5 times slower here: fresh pages miss the TLB, and
// earlier passes' targets are written back within the timed one.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <emmintrin.h>
#endif

namespace bench {

#if defined(__x86_64__) || defined(__i386__) || defined(__aarch64__)
inline constexpr bool kCanFlushCaches = true;
#else
inline constexpr bool kCanFlushCaches = false;
#endif

namespace detail {

// The stride of the flush instruction: the smallest line any cache level keeps.
inline std::size_t flushLineBytes() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    const unsigned reported = __get_cpuid(1, &eax, &ebx, &ecx, &edx) ? ((ebx >> 8) & 0xFF) * 8 : 0;
    return reported != 0 ? reported : 64;
#elif defined(__aarch64__)
    std::uint64_t cacheType = 0;
    asm volatile("mrs %0, ctr_el0" : "=r"(cacheType));
    return std::size_t{4} << ((cacheType >> 16) & 0xF);  // DminLine: log2 of the words a line
#else
    return 64;
#endif
}

}  // namespace detail

// Writes back and drops every line of [data, data + bytes) from every level, done on return (so
// that a timed span begun after it starts from memory). A no-op where kCanFlushCaches is false.
inline void flushFromCaches(const void* data, std::size_t bytes) {
    static const std::size_t line = detail::flushLineBytes();
    const auto begin = reinterpret_cast<std::uintptr_t>(data) & ~(line - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(data) + bytes;
#if defined(__x86_64__) || defined(__i386__)
    // clflush, not clflushopt: as fast here (1 to 2 ns a line) and in every x86-64.
    for (std::uintptr_t address = begin; address < end; address += line)
        _mm_clflush(reinterpret_cast<const void*>(address));
    _mm_mfence();
#elif defined(__aarch64__)
    for (std::uintptr_t address = begin; address < end; address += line)
        asm volatile("dc civac, %0" : : "r"(address) : "memory");
    asm volatile("dsb ish" : : : "memory");
#else
    (void)begin;
    (void)end;
#endif
}

}  // namespace bench
