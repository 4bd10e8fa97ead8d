// SPDX-License-Identifier: MIT
// Byte-permute kernels for AVX-512 VBMI: vpermi2b picks any of 128 bytes, so 64 target samples
// come from one 128-byte source window (every enlargement and every reduction to half or more)
// or a few of them.
#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstring>

#include "kernels/forms/vector_kernels.hpp"
#include "kernels/forms/vector_kernels16.hpp"
#include "kernels/row_kernels.hpp"
#include "kernels/sets/avx512_window_pick.hpp"

namespace scaling::detail {

namespace {

struct Isa {
    static constexpr BlockShape kShape{
        .groupWidth = 64, .groupsPerBlock = 1, .windowWidth = 128, .pairs = true};
    static constexpr std::int64_t kWidth = kShape.blockWidth();
    static constexpr std::int64_t kWindowWidth = kShape.windowWidth;
    static constexpr bool kLoadsWithinLength = true;
    static constexpr bool kOwnResample = true;
    static constexpr bool kOwnPeriodWindow = true;
    static constexpr bool kStreams = true;
    static constexpr bool kGathers = true;
    static constexpr std::int64_t kGatherPixels = 16;
    static constexpr bool kPixelMaps = true;
    static constexpr bool kPicksSpans = true;
    using Vec = __m512i;

    static Vec load(const std::uint8_t* p) { return _mm512_loadu_si512(p); }
    static void store(std::uint8_t* p, Vec v) { _mm512_storeu_si512(p, v); }
    // Past the cache, p aligned to a vector.
    static void stream(std::uint8_t* p, Vec v) {
        _mm512_stream_si512(reinterpret_cast<__m512i*>(p), v);
    }
    static void fenceStreams() { _mm_sfence(); }

    // vpavgb rounds up; taking off the low bit of a ^ b makes it truncate.
    static Vec average(Vec a, Vec b) {
        const Vec roundedUp = _mm512_and_si512(_mm512_xor_si512(a, b), _mm512_set1_epi8(1));
        return _mm512_sub_epi8(_mm512_avg_epu8(a, b), roundedUp);
    }
    // The same of 16-bit lanes, for the 16-bit set.
    static Vec averageWords(Vec a, Vec b) {
        const Vec roundedUp = _mm512_and_si512(_mm512_xor_si512(a, b), _mm512_set1_epi16(1));
        return _mm512_sub_epi16(_mm512_avg_epu16(a, b), roundedUp);
    }

    // Picks by the low 7 bits of each index from the 128 bytes low:high. Lanes whose index has
    // its top bit set (the sample lies in another window) come out 0. The zero-masking form also
    // keeps GCC 12 from a false -Wmaybe-uninitialized on the unmasked one.
    static Vec pick(Vec indices, Vec low, Vec high, bool allActive) {
        const __mmask64 active = allActive ? ~__mmask64{0} : ~_mm512_movepi8_mask(indices);
        return _mm512_maskz_permutex2var_epi8(active, low, indices, high);
    }

    // A repeating pattern's window: 128 samples, looked up with one vpermi2b per mask, so a group
    // takes no mask from memory and no window count (what the general blocks pay for).
    struct PeriodWindow {
        Vec low, high;
    };
    static PeriodWindow loadPeriodWindow(const std::uint8_t* p) { return {load(p), load(p + 64)}; }
    static PeriodWindow loadPeriodWindowPart(const std::uint8_t* p, std::int64_t count) {
        return {loadPart(p, count), loadPart(p + 64, count - 64)};
    }
    static Vec lookUpPeriod(const PeriodWindow& window, Vec masks) {
        return _mm512_permutex2var_epi8(window.low, masks, window.high);
    }

    // The first `count` bytes (0 to 64) as a mask.
    static __mmask64 firstBytes(std::int64_t count) {
        return count >= kWidth ? ~__mmask64{0}
               : count <= 0    ? __mmask64{0}
                               : (__mmask64{1} << count) - 1;
    }

    // Masked-off bytes are not touched at all (masked loads and stores do not fault on them);
    // they load as 0.
    static Vec loadPart(const std::uint8_t* p, std::int64_t count) {
        return _mm512_maskz_loadu_epi8(firstBytes(count), p);
    }
    static void storePart(std::uint8_t* p, Vec v, std::int64_t count) {
        _mm512_mask_storeu_epi8(p, firstBytes(count), v);
    }

    // 64 bytes of the row from `at`, when kWithin only as far as `length`.
    template <bool kWithin>
    static Vec loadWindowPart(const std::uint8_t* row, std::int64_t at, std::int64_t length) {
        return kWithin ? loadPart(row + at, length - at) : load(row + at);
    }

    // Blended by Mean::average: this set's, or its 16-bit set's (vector_kernels16.hpp).
    template <bool kWithin, typename Mean>
    static Vec resampleFrom(const std::uint8_t* row, std::int64_t at, std::int64_t length,
                            const ShuffleBlock& block, const std::uint8_t* masks) {
        if (block.paired != 0) {
            // 64 samples and their averages with the sample after each (of their channel): one
            // lookup picks.
            const Vec samples = loadWindowPart<kWithin>(row, at, length);
            const Vec averaged =
                Mean::average(samples, loadWindowPart<kWithin>(row, at + block.paired, length));
            return pick(load(masks), samples, averaged, true);
        }
        return block.blends != 0
                   ? resampleWindows<kWithin, true, Mean>(row, at, length, block.windows, masks)
                   : resampleWindows<kWithin, false, Mean>(row, at, length, block.windows, masks);
    }

    // The windows of a block that is not paired; one where nothing blends needs only "take".
    template <bool kWithin, bool kBlends, typename Mean>
    static Vec resampleWindows(const std::uint8_t* row, std::int64_t at, std::int64_t length,
                               std::uint32_t windows, const std::uint8_t* masks) {
        // With one window every lane lies in it, and none needs zeroing.
        const bool oneWindow = windows == 1;
        Vec taken = _mm512_setzero_si512();
        Vec neighbours = _mm512_setzero_si512();
        for (std::uint32_t w = 0; w < windows; ++w) {
            const Vec low = loadWindowPart<kWithin>(row, at, length);
            const Vec high = loadWindowPart<kWithin>(row, at + kWidth, length);
            taken = _mm512_or_si512(taken, pick(load(masks), low, high, oneWindow));
            if (kBlends) {
                neighbours =
                    _mm512_or_si512(neighbours, pick(load(masks + kWidth), low, high, oneWindow));
            }
            at += kWindowWidth;
            masks += 2 * kWidth;
        }
        return kBlends ? Mean::average(taken, neighbours) : taken;
    }

    // Lane i holds the place of its sample in the 128 bytes from p + kStart, mod 128: source
    // sample i / kBytes * kStride * kBytes + i % kBytes of a reduction by kStride of pixels of
    // kBytes samples (i * kStride for one). Constants, so the loops keep them in registers.
    template <int kStride, int kStart, int kBytes>
    static constexpr std::array<std::uint8_t, kWidth> kPlaces = [] {
        std::array<std::uint8_t, kWidth> places{};
        for (int i = 0; i < kWidth; ++i) {
            places[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(
                (i / kBytes * kStride * kBytes + i % kBytes - kStart) & 127);
        }
        return places;
    }();
    template <int kStride, int kStart, int kBytes>
    static Vec strided() {
        return load(kPlaces<kStride, kStart, kBytes>.data());
    }
    // The lanes whose source sample lies in the first 128.
    template <int kStride, int kBytes>
    static constexpr int kInFirstWindow = [] {
        int lanes = 0;
        while (lanes < kWidth && lanes / kBytes * kStride * kBytes + lanes % kBytes < 128) {
            ++lanes;
        }
        return lanes;
    }();

    // Lane j holds the place of sample j of 16 pixels of kChannels in words of kWordBytes.
    template <int kChannels, int kWordBytes>
    static constexpr std::array<std::uint8_t, kWidth> kPixelBytes = [] {
        std::array<std::uint8_t, kWidth> places{};
        for (int j = 0; j < 16 * kChannels; ++j) {
            places[static_cast<std::size_t>(j)] =
                static_cast<std::uint8_t>(j / kChannels * kWordBytes + j % kChannels);
        }
        return places;
    }();

    // Lane j holds kStride * j: the place of pixel j's first sample in a row of such pixels.
    template <int kStride>
    static constexpr std::array<std::uint8_t, kWidth> kEvery = [] {
        std::array<std::uint8_t, kWidth> places{};
        for (int j = 0; j < kWidth / kStride; ++j) {
            places[static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(kStride * j);
        }
        return places;
    }();

    // The low or high 256 bits, by the merging form (the cast warns falsely in GCC 12 too).
    template <int kHalf>
    static __m256i halfOf(Vec v) {
        return _mm512_mask_extracti64x4_epi64(_mm256_setzero_si256(), 0xFF, v, kHalf);
    }

    // One row's pixels at their offsets, each averaged with its neighbour `shift` bits on, packed.
    template <int kChannels, typename Mean = Isa>
    static Vec gatheredRow(const std::uint8_t* row, const std::uint32_t* offset, Vec shift) {
        constexpr __mmask16 kAll = 0xFFFF;
        constexpr __mmask8 kAllWide = 0xFF;
        if constexpr (kChannels <= 2) {
            const Vec words = wordsAt<Isa, std::uint32_t, kChannels>(row, offset);
            const Vec made = Mean::average(words, _mm512_maskz_srlv_epi32(kAll, words, shift));
            return _mm512_maskz_permutexvar_epi8(~__mmask64{0},
                                                 load(kPixelBytes<kChannels, 4>.data()), made);
        } else {
            const Vec low = wordsAt<Isa, std::uint64_t, kChannels>(row, offset);
            const Vec high = wordsAt<Isa, std::uint64_t, kChannels>(row, offset + 8 * kChannels);
            const Vec lowShift = _mm512_maskz_cvtepu32_epi64(kAllWide, halfOf<0>(shift));
            const Vec highShift = _mm512_maskz_cvtepu32_epi64(kAllWide, halfOf<1>(shift));
            const Vec lowMade =
                Mean::average(low, _mm512_maskz_srlv_epi64(kAllWide, low, lowShift));
            const Vec highMade =
                Mean::average(high, _mm512_maskz_srlv_epi64(kAllWide, high, highShift));
            return _mm512_maskz_permutex2var_epi8(~__mmask64{0}, lowMade,
                                                  load(kPixelBytes<kChannels, 8>.data()), highMade);
        }
    }

    // Sixteen pixels of a far reduction (gather.hpp): per pixel a word from its offset, holding it
    // and the pixel after it, shifted by its blend for the neighbour, averaged, packed by one
    // byte permute; with kAveraged the same from rows upper and lower, averaged. The
    // zero-masking and merging forms throughout: GCC 12 warns falsely about the plain ones.
    // Blended by Mean::average: this set's, or its 16-bit set's (vector_kernels16.hpp).
    template <int kChannels, bool kAveraged, typename Mean = Isa>
    static void gatherPixels(std::uint8_t* target, const std::uint8_t* upper,
                             const std::uint8_t* lower, const std::uint32_t* offset,
                             const std::uint8_t* blend) {
        // The pixels' blends, every kChannels-th of the block's.
        const Vec by = _mm512_maskz_cvtepu8_epi32(
            0xFFFF, _mm512_mask_extracti32x4_epi32(
                        _mm_setzero_si128(), 0xF,
                        _mm512_maskz_permutexvar_epi8(~__mmask64{0}, load(kEvery<kChannels>.data()),
                                                      loadPart(blend, 16 * kChannels)),
                        0));
        const Vec shift = _mm512_maskz_slli_epi32(0xFFFF, by, 3);
        const Vec made = gatheredRow<kChannels, Mean>(upper, offset, shift);
        storePart(target,
                  kAveraged
                      ? Mean::average(made, gatheredRow<kChannels, Mean>(lower, offset, shift))
                      : made,
                  16 * kChannels);
    }

    // A block's places (map/pixel_map.hpp) in lanes of its pixels' width.
    template <int kChannels>
    static Vec pixelPlaces(const std::uint8_t* places) {
        if constexpr (kChannels == 4) {
            return _mm512_maskz_cvtepu8_epi32(
                0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(places)));
        } else {
            return _mm512_maskz_cvtepu8_epi16(
                ~__mmask32{0}, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(places)));
        }
    }

    // The pixels at places among tables[0..3] (pixels of kChannels bytes): two tables by one
    // two-table permute, four by one over each pair, the place's bit past two tables choosing.
    template <int kChannels>
    static Vec permutePixels(Vec places, const Vec (&tables)[4], bool fourTables) {
        if constexpr (kChannels == 4) {
            const Vec low = _mm512_maskz_permutex2var_epi32(0xFFFF, tables[0], places, tables[1]);
            if (!fourTables) {
                return low;
            }
            const Vec high = _mm512_maskz_permutex2var_epi32(0xFFFF, tables[2], places, tables[3]);
            return _mm512_mask_blend_epi32(_mm512_test_epi32_mask(places, _mm512_set1_epi32(32)),
                                           low, high);
        } else {
            const Vec low =
                _mm512_maskz_permutex2var_epi16(~__mmask32{0}, tables[0], places, tables[1]);
            if (!fourTables) {
                return low;
            }
            const Vec high =
                _mm512_maskz_permutex2var_epi16(~__mmask32{0}, tables[2], places, tables[3]);
            return _mm512_mask_blend_epi16(_mm512_test_epi16_mask(places, _mm512_set1_epi16(64)),
                                           low, high);
        }
    }

    // One row's block of pixels: each pixel at its place, averaged with its neighbour's where it
    // blends.
    template <int kChannels, bool kWithin>
    static Vec pixelsOfRow(const std::uint8_t* row, std::int64_t at, std::int64_t length, Vec take,
                           Vec neighbour, bool fourTables, bool blends) {
        Vec tables[4];
        tables[0] = loadWindowPart<kWithin>(row, at, length);
        tables[1] = loadWindowPart<kWithin>(row, at + kWidth, length);
        if (fourTables) {
            tables[2] = loadWindowPart<kWithin>(row, at + 2 * kWidth, length);
            tables[3] = loadWindowPart<kWithin>(row, at + 3 * kWidth, length);
        } else {
            tables[2] = tables[0];
            tables[3] = tables[1];
        }
        const Vec taken = permutePixels<kChannels>(take, tables, fourTables);
        return blends ? average(taken, permutePixels<kChannels>(neighbour, tables, fourTables))
                      : taken;
    }

    // A block of the pixel form (pixel_map.hpp): 64 target samples, pixels of kChannels (2 or 4)
    // permuted whole from up to four 64-byte tables, rather than bytes window by window.
    template <int kChannels, bool kAveraged, bool kWithin>
    static Vec pixelBlock(const std::uint8_t* upper, const std::uint8_t* lower,
                          const ShuffleBlock& block, const std::uint8_t* places,
                          std::int64_t length) {
        const Vec indices = pixelPlaces<kChannels>(places);
        Vec take;
        Vec neighbour;
        if constexpr (kChannels == 4) {
            take = _mm512_and_si512(indices, _mm512_set1_epi32(0x7f));
            neighbour = _mm512_add_epi32(take, _mm512_maskz_srli_epi32(0xFFFF, indices, 7));
        } else {
            take = _mm512_and_si512(indices, _mm512_set1_epi16(0x7f));
            neighbour = _mm512_add_epi16(take, _mm512_srli_epi16(indices, 7));
        }
        const bool fourTables = block.windows > 2;
        const bool blends = block.blends != 0;
        const std::int64_t at = block.base[0];
        const Vec made =
            pixelsOfRow<kChannels, kWithin>(upper, at, length, take, neighbour, fourTables, blends);
        if constexpr (kAveraged) {
            return average(made, pixelsOfRow<kChannels, kWithin>(lower, at, length, take, neighbour,
                                                                 fourTables, blends));
        }
        return made;
    }

    // One channel's far reductions picked from the source bytes they span where a row's step
    // allows (avx512_window_pick.hpp).
    static int pickedSpans(const std::uint32_t* offset, const std::uint8_t* blend) {
        return spansOfRow(offset, blend);
    }
    template <bool kAveraged, int kSpans>
    static void pickPixels(std::uint8_t* target, const std::uint8_t* upper,
                           const std::uint8_t* lower, const std::uint32_t* offset,
                           const std::uint8_t* blend) {
        pickPixelsFrom<kAveraged, kSpans>(target, upper, lower, offset, blend);
    }

    // Elements of kBytes bytes: the unpacks interleave within each 128-bit lane, and one qword
    // permute puts the lanes in order (lanes 0 and 1 of both unpacks for the low half).
    template <int kBytes>
    static Vec unpackLow(Vec a, Vec b) {
        if constexpr (kBytes == 1) {
            return _mm512_unpacklo_epi8(a, b);
        } else if constexpr (kBytes == 2) {
            return _mm512_unpacklo_epi16(a, b);
        } else if constexpr (kBytes == 4) {
            // The zero-masking form: GCC 12 warns falsely about the plain one.
            return _mm512_maskz_unpacklo_epi32(__mmask16(0xffff), a, b);
        } else {
            // The 16-bit set's pixels of 4 channels.
            return _mm512_maskz_unpacklo_epi64(__mmask8(0xff), a, b);
        }
    }
    template <int kBytes>
    static Vec unpackHigh(Vec a, Vec b) {
        if constexpr (kBytes == 1) {
            return _mm512_unpackhi_epi8(a, b);
        } else if constexpr (kBytes == 2) {
            return _mm512_unpackhi_epi16(a, b);
        } else if constexpr (kBytes == 4) {
            return _mm512_maskz_unpackhi_epi32(__mmask16(0xffff), a, b);
        } else {
            return _mm512_maskz_unpackhi_epi64(__mmask8(0xff), a, b);
        }
    }
    template <int kBytes>
    static Vec interleaveLow(Vec a, Vec b) {
        const Vec lanes = _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11);
        return _mm512_permutex2var_epi64(unpackLow<kBytes>(a, b), lanes, unpackHigh<kBytes>(a, b));
    }
    template <int kBytes>
    static Vec interleaveHigh(Vec a, Vec b) {
        const Vec lanes = _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15);
        return _mm512_permutex2var_epi64(unpackLow<kBytes>(a, b), lanes, unpackHigh<kBytes>(a, b));
    }

    // Every second pixel: one vpermi2b over the 128 samples.
    template <int kStride, int kBytes>
    requires(kStride == 2) static Vec decimate(const std::uint8_t* p) {
        return _mm512_permutex2var_epi8(load(p), strided<2, 0, kBytes>(), load(p + 64));
    }

    // Every third: the first lanes from the first 128 samples, the rest from the 128 after 64.
    template <int kStride, int kBytes>
    requires(kStride == 3) static Vec decimate(const std::uint8_t* p) {
        const Vec middle = load(p + 64);
        const Vec first = _mm512_permutex2var_epi8(load(p), strided<3, 0, kBytes>(), middle);
        const Vec second =
            _mm512_permutex2var_epi8(middle, strided<3, 64, kBytes>(), load(p + 128));
        return _mm512_mask_blend_epi8(~__mmask64{0} << kInFirstWindow<3, kBytes>, first, second);
    }

    // Every fourth: 32 lanes from each 128 samples.
    template <int kStride, int kBytes>
    requires(kStride == 4) static Vec decimate(const std::uint8_t* p) {
        const Vec places = strided<4, 0, kBytes>();
        const Vec first = _mm512_permutex2var_epi8(load(p), places, load(p + 64));
        const Vec second = _mm512_permutex2var_epi8(load(p + 128), places, load(p + 192));
        // 4 * 32 is 128: lanes 32..63 of the second lookup are places in its own 128 samples.
        static_assert(kInFirstWindow<4, kBytes> == 32);
        return _mm512_mask_blend_epi8(~__mmask64{0} << 32, first, second);
    }

    template <typename Mean = Isa>
    static Vec resample(const std::uint8_t* source, std::int64_t shift, const ShuffleBlock& block,
                        const std::uint8_t* masks) {
        return resampleFrom<false, Mean>(source, block.base[0] - shift, 0, block, masks);
    }

    template <typename Mean = Isa>
    static Vec resampleWithin(const std::uint8_t* row, std::int64_t length,
                              const ShuffleBlock& block, const std::uint8_t* masks) {
        return resampleFrom<true, Mean>(row, block.base[0], length, block, masks);
    }
};

// Copies in 256-bit vectors: on a processor that makes each 512-bit store in two halves, the
// 512-bit copy loop measured up to twice as slow once the rows leave the cache (rows of 3840 to
// 15360 bytes, 1080 and 2160 of them: 1.3-2.0x the 256-bit loop), and no faster in it.
struct CopyHalves {
    static constexpr std::int64_t kWidth = 32;
    using Vec = __m256i;
    static Vec load(const std::uint8_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    static void store(std::uint8_t* p, Vec v) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
    }
};

// Reached through the 8-bit set's sixteenBit.
const RowKernels& avx512VbmiKernels16() {
    static const RowKernels kernels = vectorKernels16<Isa, CopyHalves>();
    return kernels;
}

}  // namespace

const RowKernels& avx512VbmiKernels() {
    static const RowKernels kernels = vectorKernels<Isa, CopyHalves>(&avx512VbmiKernels16);
    return kernels;
}

}  // namespace scaling::detail
