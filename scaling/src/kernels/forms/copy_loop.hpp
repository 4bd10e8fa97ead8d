// SPDX-License-Identifier: MIT
// A copy of samples in vector loads and stores, for the mapped variants' row and plane copies.
// The C library's memcpy can be many times slower when the target lies a few bytes past the source
// modulo 4096 (glibc's "rep movsb" on processors with ERMS and FSRM); a simple forward vector loop
// does not depend on the placement that much, and is faster than memcpy for rows of a few
// kilobytes. Going backward where the target lies just past the source (against 4K aliasing) was
// measured slower at every such placement on an AMD processor, so the loop always goes forward.
// Internal linkage, as in every header of kernels/forms: each file using it builds it for its own
// instruction set.
#pragma once

#include <cstdint>
#include <cstring>

namespace scaling::detail {
namespace {

#if defined(__x86_64__)
// Copies from 32 KiB on (whole planes, say) move faster through the string instruction than
// through vector stores (10 to 20 % measured on an AMD processor with ERMS and FSRM), rows of a
// few kilobytes slower; and only where the target is not within 64 bytes of the source modulo
// 4096 either way, where that instruction can be many times slower.
constexpr std::int64_t kStringCopyFrom = std::int64_t{32} << 10;

inline bool stringCopyFits(std::uint8_t* target, const std::uint8_t* source, std::int64_t count) {
    const auto distance =
        (reinterpret_cast<std::uintptr_t>(target) - reinterpret_cast<std::uintptr_t>(source)) %
        4096;
    return count >= kStringCopyFrom && (distance == 0 || (distance >= 64 && distance <= 4096 - 64));
}

inline void stringCopy(std::uint8_t* target, const std::uint8_t* source, std::int64_t count) {
    asm volatile("rep movsb" : "+D"(target), "+S"(source), "+c"(count) : : "memory");
}

#endif

// The loop a row's copy and its average share: target[i .. i + kWidth - 1] = made(i) for
// length >= kWidth samples, made(i) reading nothing target overlaps. The first and last vectors
// unaligned, overlapping the rest; in between the stores aligned, four vectors made before four
// are stored. Isa provides kWidth and Vec and store(p, v) of kWidth bytes, unaligned.
template <typename Isa, typename Made>
[[gnu::always_inline]] inline void storeVectors(std::uint8_t* target, std::int64_t length,
                                                Made made) {
    constexpr std::int64_t kWidth = Isa::kWidth;
    const typename Isa::Vec first = made(0);
    const std::int64_t end = length - kWidth;
    const typename Isa::Vec last = made(end);
    const auto misalignment = static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(target) %
                                                        static_cast<std::uintptr_t>(kWidth));
    std::int64_t i = misalignment == 0 ? 0 : kWidth - misalignment;
    for (; i + 4 * kWidth <= end; i += 4 * kWidth) {
        const typename Isa::Vec v0 = made(i);
        const typename Isa::Vec v1 = made(i + kWidth);
        const typename Isa::Vec v2 = made(i + 2 * kWidth);
        const typename Isa::Vec v3 = made(i + 3 * kWidth);
        Isa::store(target + i, v0);
        Isa::store(target + i + kWidth, v1);
        Isa::store(target + i + 2 * kWidth, v2);
        Isa::store(target + i + 3 * kWidth, v3);
    }
    for (; i < end; i += kWidth) {
        Isa::store(target + i, made(i));
    }
    Isa::store(target, first);
    Isa::store(target + end, last);
}

// Isa provides kWidth and Vec, load(p) and store(p, v) of kWidth bytes, unaligned.
// target and source do not overlap.
template <typename Isa>
void copyWith(std::uint8_t* target, const std::uint8_t* source, std::int64_t count) {
#if defined(__x86_64__)
    if (stringCopyFits(target, source, count)) {
        // Also past the C library's threshold for stores that bypass the cache, which its memcpy
        // takes from a few MiB on: the string instruction measured 1.5 to 3 times faster there
        // (8 and 16 MiB, AMD processor with AVX-512), and leaves the copy in the cache, where the
        // next step reads it.
        stringCopy(target, source, count);
        return;
    }
#endif
    if (count < Isa::kWidth) {
        // Short copies never take the string instruction path.
        std::memcpy(target, source, static_cast<std::size_t>(count));
        return;
    }
    storeVectors<Isa>(target, count, [source](std::int64_t i) { return Isa::load(source + i); });
}

}  // namespace
}  // namespace scaling::detail
