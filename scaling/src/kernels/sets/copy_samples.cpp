// SPDX-License-Identifier: MIT
#include "kernels/sets/copy_samples.hpp"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>

#include "kernels/forms/copy_loop.hpp"
#endif

namespace scaling::detail {

#if defined(__SSE2__)
namespace {

struct Sse2 {
    static constexpr std::int64_t kWidth = 16;
    using Vec = __m128i;
    static Vec load(const std::uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
    static void store(std::uint8_t* p, Vec v) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    }
};

}  // namespace

void copySamplesPortable(std::uint8_t* target, const std::uint8_t* source, std::int64_t count) {
    copyWith<Sse2>(target, source, count);
}
#else
void copySamplesPortable(std::uint8_t* target, const std::uint8_t* source, std::int64_t count) {
    std::memcpy(target, source, static_cast<std::size_t>(count));
}
#endif

}  // namespace scaling::detail
