// SPDX-License-Identifier: MIT
// Byte-shuffle kernels for AVX2: two groups of 16 target samples per shuffle, one in each 128-bit
// lane, each lane with its own source window (vpshufb does not cross lanes).
#include <immintrin.h>

#include <cstring>

#include "kernels/forms/vector_kernels.hpp"
#include "kernels/forms/vector_kernels16.hpp"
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
    static constexpr bool kGathers = true;
    static constexpr bool kPixelMaps = false;
    static constexpr std::int64_t kGatherPixels = 8;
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
    // The same of 16-bit lanes, for the 16-bit set.
    static Vec averageWords(Vec a, Vec b) {
        const Vec roundedUp = _mm256_and_si256(_mm256_xor_si256(a, b), _mm256_set1_epi16(1));
        return _mm256_sub_epi16(_mm256_avg_epu16(a, b), roundedUp);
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

    // One row's eight pixels at their offsets, each averaged with its neighbour `shift` bits on,
    // packed: their 8 * kChannels samples at the front, for 3 channels 12 at the front of each
    // 128-bit lane.
    template <int kChannels, typename Mean = Isa>
    static Vec gatheredRow(const std::uint8_t* row, const std::uint32_t* offset, Vec shift) {
        if constexpr (kChannels <= 2) {
            const Vec words = wordsAt<Isa, std::uint32_t, kChannels>(row, offset);
            const Vec made = Mean::average(words, _mm256_srlv_epi32(words, shift));
            const Vec front =
                kChannels == 1
                    ? _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                       0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)
                    : _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1, 0,
                                       1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1);
            const Vec lanes = kChannels == 1 ? _mm256_setr_epi32(0, 4, 1, 2, 3, 5, 6, 7)
                                             : _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
            return _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(made, front), lanes);
        } else {
            const Vec low = wordsAt<Isa, std::uint64_t, kChannels>(row, offset);
            const Vec high = wordsAt<Isa, std::uint64_t, kChannels>(row, offset + 4 * kChannels);
            const Vec lowMade = Mean::average(
                low, _mm256_srlv_epi64(low, _mm256_cvtepu32_epi64(_mm256_castsi256_si128(shift))));
            const Vec highMade = Mean::average(
                high,
                _mm256_srlv_epi64(high, _mm256_cvtepu32_epi64(_mm256_extracti128_si256(shift, 1))));
            // The first 4 bytes of each word: a pixel per 32-bit lane.
            const Vec firsts = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
            const Vec pixels =
                _mm256_permute2x128_si256(_mm256_permutevar8x32_epi32(lowMade, firsts),
                                          _mm256_permutevar8x32_epi32(highMade, firsts), 0x20);
            if constexpr (kChannels == 4) {
                return pixels;
            } else {
                return _mm256_shuffle_epi8(
                    pixels,
                    _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1,
                                     2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
            }
        }
    }

    // blend[kChannels * j] for j < 8 in the low 8 bytes, from the block's 8 * kChannels blends
    // alone (a vector of them built from scalars measured slower: its load waits on the stores).
    template <int kChannels>
    static __m128i pixelBlends(const std::uint8_t* blend) {
        const auto at = [blend](int i) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(blend + i));
        };
        if constexpr (kChannels == 1) {
            return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(blend));
        } else if constexpr (kChannels == 2) {
            return _mm_shuffle_epi8(
                at(0), _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, -1, -1, -1, -1, -1, -1, -1, -1));
        } else if constexpr (kChannels == 3) {
            const __m128i last = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(blend + 16));
            return _mm_or_si128(
                _mm_shuffle_epi8(at(0), _mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1,
                                                      -1, -1, -1, -1)),
                _mm_shuffle_epi8(last, _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, -1, -1, -1, -1,
                                                     -1, -1, -1, -1)));
        } else {
            return _mm_or_si128(
                _mm_shuffle_epi8(at(0), _mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1,
                                                      -1, -1, -1, -1)),
                _mm_shuffle_epi8(at(16), _mm_setr_epi8(-1, -1, -1, -1, 0, 4, 8, 12, -1, -1, -1, -1,
                                                       -1, -1, -1, -1)));
        }
    }

    // Eight pixels of a far reduction (gather.hpp): per pixel a word from its offset, holding it
    // and the pixel after it, shifted by its blend for the neighbour, averaged, packed; with
    // kAveraged the same from rows upper and lower, averaged. Only the pixels' bytes are stored.
    // Blended by Mean::average: this set's, or its 16-bit set's (vector_kernels16.hpp).
    template <int kChannels, bool kAveraged, typename Mean = Isa>
    static void gatherPixels(std::uint8_t* target, const std::uint8_t* upper,
                             const std::uint8_t* lower, const std::uint32_t* offset,
                             const std::uint8_t* blend) {
        const Vec shift = _mm256_slli_epi32(_mm256_cvtepu8_epi32(pixelBlends<kChannels>(blend)), 3);
        Vec made = gatheredRow<kChannels, Mean>(upper, offset, shift);
        if constexpr (kAveraged) {
            made = Mean::average(made, gatheredRow<kChannels, Mean>(lower, offset, shift));
        }
        if constexpr (kChannels == 1) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(target), _mm256_castsi256_si128(made));
        } else if constexpr (kChannels == 2) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target), _mm256_castsi256_si128(made));
        } else if constexpr (kChannels == 4) {
            store(target, made);
        } else {
            std::uint8_t bytes[32];
            store(bytes, made);
            std::memcpy(target, bytes, 12);
            std::memcpy(target + 12, bytes + 16, 12);
        }
    }

    // The unpacks work within each 128-bit lane; the lane permute puts the halves in order.
    template <int kBytes>
    static Vec unpackLow(Vec a, Vec b) {
        if constexpr (kBytes == 1) {
            return _mm256_unpacklo_epi8(a, b);
        } else if constexpr (kBytes == 2) {
            return _mm256_unpacklo_epi16(a, b);
        } else if constexpr (kBytes == 4) {
            return _mm256_unpacklo_epi32(a, b);
        } else {
            return _mm256_unpacklo_epi64(a, b);  // the 16-bit set's pixels of 4 channels
        }
    }
    template <int kBytes>
    static Vec unpackHigh(Vec a, Vec b) {
        if constexpr (kBytes == 1) {
            return _mm256_unpackhi_epi8(a, b);
        } else if constexpr (kBytes == 2) {
            return _mm256_unpackhi_epi16(a, b);
        } else if constexpr (kBytes == 4) {
            return _mm256_unpackhi_epi32(a, b);
        } else {
            return _mm256_unpackhi_epi64(a, b);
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

// Reached through the 8-bit set's sixteenBit.
const RowKernels& avx2Kernels16() {
    static const RowKernels kernels = vectorKernels16<Isa>();
    return kernels;
}

}  // namespace

const RowKernels& avx2Kernels() {
    static const RowKernels kernels = vectorKernels<Isa>(&avx2Kernels16);
    return kernels;
}

}  // namespace scaling::detail
