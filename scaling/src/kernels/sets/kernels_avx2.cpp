// SPDX-License-Identifier: MIT
// Byte-shuffle kernels for AVX2: two groups of 16 target samples per shuffle, one in each 128-bit
// lane, each lane with its own source window (vpshufb does not cross lanes).
#include <immintrin.h>

#include "kernels/forms/vector_kernels.hpp"
#include "kernels/row_kernels.hpp"

namespace scaling::detail {

namespace {

constexpr int kGroupWidth = 16;

struct Isa {
    static constexpr BlockShape kShape{
        .groupWidth = kGroupWidth, .groupsPerBlock = 2, .windowWidth = 16, .pairs = false};
    static constexpr std::int64_t kWidth = kShape.blockWidth();
    static constexpr bool kLoadsWithinLength = false;
    static constexpr bool kOwnResample = false;
    static constexpr bool kOwnPeriodWindow = false;
    static constexpr bool kStreams = true;
    // Its gathers of eight words measured slower than the per-sample set's loads on far
    // reductions (AVX-512 processors whose gathers are microcoded: 1.0-2.3x the per-sample time
    // at 7 % and 13 % of 1920 x 1080 and on thumbnails, with 1 to 4 channels).
    static constexpr bool kGathers = false;
    using Vec = __m256i;

    static Vec load(const std::uint8_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    static void store(std::uint8_t* p, Vec v) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
    }
    // Past the cache, p aligned to a vector.
    static void stream(std::uint8_t* p, Vec v) {
        _mm256_stream_si256(reinterpret_cast<__m256i*>(p), v);
    }
    static void fenceStreams() { _mm_sfence(); }

    // vpavgb rounds up; taking off the low bit of a ^ b makes it truncate.
    static Vec average(Vec a, Vec b) {
        const Vec roundedUp = _mm256_and_si256(_mm256_xor_si256(a, b), _mm256_set1_epi8(1));
        return _mm256_sub_epi8(_mm256_avg_epu8(a, b), roundedUp);
    }

    // The 16 samples at low in the low lane, those at high in the high one.
    static Vec loadTwoGroups(const std::uint8_t* low, const std::uint8_t* high) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(low));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(high));
        return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
    }

    // Every second sample: the low byte of each 16-bit word, packed; the pack works per 128-bit
    // lane, so the 64-bit quarters come out as 0, 2, 1, 3.
    template <int kStride, int kBytes>
    requires(kStride == 2 && kBytes == 1) static Vec decimate(const std::uint8_t* p) {
        const Vec low = _mm256_set1_epi16(0x00FF);
        const Vec packed = _mm256_packus_epi16(_mm256_and_si256(load(p), low),
                                               _mm256_and_si256(load(p + 32), low));
        return _mm256_permute4x64_epi64(packed, 0xD8);
    }

    // Every third: each group's 48 samples in three windows, shuffled by constant masks, or-ed.
    template <int kStride, int kBytes>
    requires(kStride == 3 && kBytes == 1) static Vec decimate(const std::uint8_t* p) {
        const Vec first =
            _mm256_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 3, 6, 9,
                             12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
        const Vec second =
            _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1,
                             -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1);
        const Vec third =
            _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13, -1, -1,
                             -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13);
        const std::uint8_t* high = p + 3 * kGroupWidth;
        return _mm256_or_si256(
            _mm256_or_si256(_mm256_shuffle_epi8(loadTwoGroups(p, high), first),
                            _mm256_shuffle_epi8(loadTwoGroups(p + 16, high + 16), second)),
            _mm256_shuffle_epi8(loadTwoGroups(p + 32, high + 32), third));
    }

    // Every fourth: the low byte of each 32-bit group, packed twice per 128-bit lane; the 32-bit
    // quarters then come out as 0, 2, 4, 6, 1, 3, 5, 7.
    template <int kStride, int kBytes>
    requires(kStride == 4 && kBytes == 1) static Vec decimate(const std::uint8_t* p) {
        const Vec low = _mm256_set1_epi32(0xFF);
        const Vec first =
            _mm256_packs_epi32(_mm256_and_si256(load(p), low), _mm256_and_si256(load(p + 32), low));
        const Vec second = _mm256_packs_epi32(_mm256_and_si256(load(p + 64), low),
                                              _mm256_and_si256(load(p + 96), low));
        return _mm256_permutevar8x32_epi32(_mm256_packus_epi16(first, second),
                                           _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    }

    // Pixels of 2 or 4 samples: a group per 128-bit lane, the second from the 16 * kStride source
    // samples after the first's; each of the kStride windows shuffled by a constant mask, or-ed.
    template <int kStride, int kBytes>
    requires(kBytes != 1) static Vec decimate(const std::uint8_t* p) {
        constexpr auto& masks = kDecimationMasks<kStride, kBytes>;
        const std::uint8_t* high = p + kStride * kGroupWidth;
        Vec made = _mm256_shuffle_epi8(loadTwoGroups(p, high),
                                       loadTwoGroups(masks[0].data(), masks[0].data()));
        for (int w = 1; w < kStride; ++w) {
            const Vec mask = loadTwoGroups(masks[w].data(), masks[w].data());
            made = _mm256_or_si256(
                made, _mm256_shuffle_epi8(loadTwoGroups(p + 16 * w, high + 16 * w), mask));
        }
        return made;
    }

    // Both lanes' masks from one group's 16 bytes.
    static Vec groupMasks(const std::uint8_t* masks) {
        return _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(masks)));
    }
    static Vec zero() { return _mm256_setzero_si256(); }
    static Vec bitwiseOr(Vec a, Vec b) { return _mm256_or_si256(a, b); }
    static Vec lookUp(Vec samples, Vec masks) { return _mm256_shuffle_epi8(samples, masks); }
    // A group per 128-bit lane; the second group's 16 bytes go `stride` bytes after the first's.
    static void storeGroups(std::uint8_t* p, Vec v, std::int64_t stride) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + stride), _mm256_extracti128_si256(v, 1));
    }

    // The unpacks work within each 128-bit lane; the lane permute puts the halves in order.
    template <int kBytes>
    static Vec unpackLow(Vec a, Vec b) {
        if constexpr (kBytes == 1) {
            return _mm256_unpacklo_epi8(a, b);
        } else if constexpr (kBytes == 2) {
            return _mm256_unpacklo_epi16(a, b);
        } else {
            return _mm256_unpacklo_epi32(a, b);
        }
    }
    template <int kBytes>
    static Vec unpackHigh(Vec a, Vec b) {
        if constexpr (kBytes == 1) {
            return _mm256_unpackhi_epi8(a, b);
        } else if constexpr (kBytes == 2) {
            return _mm256_unpackhi_epi16(a, b);
        } else {
            return _mm256_unpackhi_epi32(a, b);
        }
    }
    template <int kBytes>
    static Vec interleaveLow(Vec a, Vec b) {
        return _mm256_permute2x128_si256(unpackLow<kBytes>(a, b), unpackHigh<kBytes>(a, b), 0x20);
    }
    template <int kBytes>
    static Vec interleaveHigh(Vec a, Vec b) {
        return _mm256_permute2x128_si256(unpackLow<kBytes>(a, b), unpackHigh<kBytes>(a, b), 0x31);
    }
};

}  // namespace

const RowKernels& avx2Kernels() {
    static const RowKernels kernels = vectorKernels<Isa>();
    return kernels;
}

}  // namespace scaling::detail
