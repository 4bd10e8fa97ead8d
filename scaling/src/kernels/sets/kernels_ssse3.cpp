// SPDX-License-Identifier: MIT
// Byte-shuffle kernels for SSSE3: 16 target samples per shuffle.
#include <tmmintrin.h>

#include "kernels/forms/vector_kernels.hpp"
#include "kernels/row_kernels.hpp"

namespace scaling::detail {

namespace {

struct Isa {
    static constexpr BlockShape kShape{
        .groupWidth = 16, .groupsPerBlock = 1, .windowWidth = 16, .pairs = false};
    static constexpr std::int64_t kWidth = kShape.blockWidth();
    static constexpr bool kLoadsWithinLength = false;
    static constexpr bool kOwnResample = false;
    static constexpr bool kOwnPeriodWindow = false;
    static constexpr bool kStreams = true;
    static constexpr bool kGathers = false;
    using Vec = __m128i;

    static Vec load(const std::uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
    static void store(std::uint8_t* p, Vec v) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    }
    // Past the cache, p aligned to a vector.
    static void stream(std::uint8_t* p, Vec v) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(p), v);
    }
    static void fenceStreams() { _mm_sfence(); }

    // pavgb rounds up; taking off the low bit of a ^ b makes it truncate, as averageSamples does.
    static Vec average(Vec a, Vec b) {
        const Vec roundedUp = _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1));
        return _mm_sub_epi8(_mm_avg_epu8(a, b), roundedUp);
    }

    // Every second sample: the low byte of each 16-bit word, packed.
    template <int kStride, int kBytes>
    requires(kStride == 2 && kBytes == 1) static Vec decimate(const std::uint8_t* p) {
        const Vec low = _mm_set1_epi16(0x00FF);
        return _mm_packus_epi16(_mm_and_si128(load(p), low), _mm_and_si128(load(p + 16), low));
    }

    // Every third: three windows, each shuffled by a constant mask, or-ed.
    template <int kStride, int kBytes>
    requires(kStride == 3 && kBytes == 1) static Vec decimate(const std::uint8_t* p) {
        const Vec first = _mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
        const Vec second =
            _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1);
        const Vec third =
            _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13);
        return _mm_or_si128(
            _mm_or_si128(_mm_shuffle_epi8(load(p), first), _mm_shuffle_epi8(load(p + 16), second)),
            _mm_shuffle_epi8(load(p + 32), third));
    }

    // Every fourth: the low byte of each 32-bit group, packed twice.
    template <int kStride, int kBytes>
    requires(kStride == 4 && kBytes == 1) static Vec decimate(const std::uint8_t* p) {
        const Vec low = _mm_set1_epi32(0xFF);
        const Vec first =
            _mm_packs_epi32(_mm_and_si128(load(p), low), _mm_and_si128(load(p + 16), low));
        const Vec second =
            _mm_packs_epi32(_mm_and_si128(load(p + 32), low), _mm_and_si128(load(p + 48), low));
        return _mm_packus_epi16(first, second);
    }

    // Pixels of 2 or 4 samples: each of the kStride windows shuffled by a constant mask, or-ed.
    template <int kStride, int kBytes>
    requires(kBytes != 1) static Vec decimate(const std::uint8_t* p) {
        constexpr auto& masks = kDecimationMasks<kStride, kBytes>;
        Vec made = _mm_shuffle_epi8(load(p), load(masks[0].data()));
        for (int w = 1; w < kStride; ++w) {
            made = _mm_or_si128(made, _mm_shuffle_epi8(load(p + 16 * w), load(masks[w].data())));
        }
        return made;
    }

    static Vec zero() { return _mm_setzero_si128(); }
    static Vec bitwiseOr(Vec a, Vec b) { return _mm_or_si128(a, b); }
    // A mask byte with its top bit set picks 0.
    static Vec lookUp(Vec samples, Vec masks) { return _mm_shuffle_epi8(samples, masks); }

    template <int kBytes>
    static Vec interleaveLow(Vec a, Vec b) {
        if constexpr (kBytes == 1) {
            return _mm_unpacklo_epi8(a, b);
        } else if constexpr (kBytes == 2) {
            return _mm_unpacklo_epi16(a, b);
        } else {
            return _mm_unpacklo_epi32(a, b);
        }
    }
    template <int kBytes>
    static Vec interleaveHigh(Vec a, Vec b) {
        if constexpr (kBytes == 1) {
            return _mm_unpackhi_epi8(a, b);
        } else if constexpr (kBytes == 2) {
            return _mm_unpackhi_epi16(a, b);
        } else {
            return _mm_unpackhi_epi32(a, b);
        }
    }
};

}  // namespace

const RowKernels& ssse3Kernels() {
    static const RowKernels kernels = vectorKernels<Isa>();
    return kernels;
}

}  // namespace scaling::detail
