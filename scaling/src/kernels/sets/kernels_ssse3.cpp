// SPDX-License-Identifier: MIT
// Byte-shuffle kernels for SSSE3: 16 target samples per shuffle.
#include <tmmintrin.h>

#include <cstring>

#include "kernels/forms/vector_kernels.hpp"
#include "kernels/forms/vector_kernels16.hpp"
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
    static constexpr bool kGathers = true;
    static constexpr bool kPixelMaps = false;
    static constexpr std::int64_t kGatherPixels = 4;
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

    // blend[kChannels * j] for j < 4 in bytes 0 to 3, from the block's 4 * kChannels blends alone.
    template <int kChannels>
    static Vec pixelBlends(const std::uint8_t* blend) {
        if constexpr (kChannels == 1) {
            std::int32_t four;
            std::memcpy(&four, blend, sizeof four);
            return _mm_cvtsi32_si128(four);
        } else if constexpr (kChannels == 2) {
            return _mm_shuffle_epi8(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(blend)),
                _mm_setr_epi8(0, 2, 4, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
        } else if constexpr (kChannels == 3) {
            std::int32_t last;
            std::memcpy(&last, blend + 8, sizeof last);
            const Vec twelve = _mm_unpacklo_epi64(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(blend)), _mm_cvtsi32_si128(last));
            return _mm_shuffle_epi8(
                twelve, _mm_setr_epi8(0, 3, 6, 9, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
        } else {
            return _mm_shuffle_epi8(load(blend), _mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1,
                                                               -1, -1, -1, -1, -1, -1));
        }
    }

    // Words of kWordBytes from pixel kFirst on, each averaged with the bytes its pixel's blend
    // further on (the neighbour, in the same word), by one shuffle; pshufb has no variable shift.
    template <int kWordBytes, int kFirst, typename Mean = Isa>
    static Vec withNeighbours(Vec words, Vec blends) {
        alignas(16) static constexpr std::uint8_t kSpread[16] = {
            kFirst + 0 / kWordBytes,  kFirst + 1 / kWordBytes,  kFirst + 2 / kWordBytes,
            kFirst + 3 / kWordBytes,  kFirst + 4 / kWordBytes,  kFirst + 5 / kWordBytes,
            kFirst + 6 / kWordBytes,  kFirst + 7 / kWordBytes,  kFirst + 8 / kWordBytes,
            kFirst + 9 / kWordBytes,  kFirst + 10 / kWordBytes, kFirst + 11 / kWordBytes,
            kFirst + 12 / kWordBytes, kFirst + 13 / kWordBytes, kFirst + 14 / kWordBytes,
            kFirst + 15 / kWordBytes};
        const Vec spread = _mm_shuffle_epi8(blends, load(kSpread));
        const Vec places = _mm_add_epi8(
            spread, _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
        // A byte past its word (beyond the pixel's samples) wraps or lands in the next: not kept.
        return Mean::average(words,
                             _mm_shuffle_epi8(words, _mm_and_si128(places, _mm_set1_epi8(15))));
    }

    // Four pixels of a far reduction (gather.hpp): per pixel a word from its offset, holding it
    // and the pixel after it, averaged with the neighbour, packed; with kAveraged the same from
    // rows upper and lower, averaged. Only the pixels' bytes are stored.
    template <int kChannels, typename Mean = Isa>
    static Vec gatheredRow(const std::uint8_t* row, const std::uint32_t* offset, Vec blends) {
        if constexpr (kChannels <= 2) {
            const Vec made = withNeighbours<4, 0, Mean>(
                wordsAt<Isa, std::uint32_t, kChannels>(row, offset), blends);
            return _mm_shuffle_epi8(
                made,
                kChannels == 1
                    ? _mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)
                    : _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1));
        } else {
            const Vec low = withNeighbours<8, 0, Mean>(
                wordsAt<Isa, std::uint64_t, kChannels>(row, offset), blends);
            const Vec high = withNeighbours<8, 2, Mean>(
                wordsAt<Isa, std::uint64_t, kChannels>(row, offset + 2 * kChannels), blends);
            const Vec lowFront =
                kChannels == 3
                    ? _mm_setr_epi8(0, 1, 2, 8, 9, 10, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)
                    : _mm_setr_epi8(0, 1, 2, 3, 8, 9, 10, 11, -1, -1, -1, -1, -1, -1, -1, -1);
            const Vec highFront =
                kChannels == 3
                    ? _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 0, 1, 2, 8, 9, 10, -1, -1, -1, -1)
                    : _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 2, 3, 8, 9, 10, 11);
            return _mm_or_si128(_mm_shuffle_epi8(low, lowFront), _mm_shuffle_epi8(high, highFront));
        }
    }

    // Blended by Mean::average: this set's, or its 16-bit set's (vector_kernels16.hpp).
    template <int kChannels, bool kAveraged, typename Mean = Isa>
    static void gatherPixels(std::uint8_t* target, const std::uint8_t* upper,
                             const std::uint8_t* lower, const std::uint32_t* offset,
                             const std::uint8_t* blend) {
        const Vec blends = pixelBlends<kChannels>(blend);
        Vec made = gatheredRow<kChannels, Mean>(upper, offset, blends);
        if constexpr (kAveraged) {
            made = Mean::average(made, gatheredRow<kChannels, Mean>(lower, offset, blends));
        }
        alignas(16) std::uint8_t bytes[16];
        store(bytes, made);
        std::memcpy(target, bytes, 4 * kChannels);
    }

    // pavgb rounds up; taking off the low bit of a ^ b makes it truncate, as averageSamples does.
    static Vec average(Vec a, Vec b) {
        const Vec roundedUp = _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1));
        return _mm_sub_epi8(_mm_avg_epu8(a, b), roundedUp);
    }
    // The same of 16-bit lanes, for the 16-bit set.
    static Vec averageWords(Vec a, Vec b) {
        const Vec roundedUp = _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi16(1));
        return _mm_sub_epi16(_mm_avg_epu16(a, b), roundedUp);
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
        } else if constexpr (kBytes == 4) {
            return _mm_unpacklo_epi32(a, b);
        } else {
            return _mm_unpacklo_epi64(a, b);  // the 16-bit set's pixels of 4 channels
        }
    }
    template <int kBytes>
    static Vec interleaveHigh(Vec a, Vec b) {
        if constexpr (kBytes == 1) {
            return _mm_unpackhi_epi8(a, b);
        } else if constexpr (kBytes == 2) {
            return _mm_unpackhi_epi16(a, b);
        } else if constexpr (kBytes == 4) {
            return _mm_unpackhi_epi32(a, b);
        } else {
            return _mm_unpackhi_epi64(a, b);
        }
    }
};

// Reached through the 8-bit set's sixteenBit.
const RowKernels& ssse3Kernels16() {
    static const RowKernels kernels = vectorKernels16<Isa>();
    return kernels;
}

}  // namespace

const RowKernels& ssse3Kernels() {
    static const RowKernels kernels = vectorKernels<Isa>(&ssse3Kernels16);
    return kernels;
}

}  // namespace scaling::detail
