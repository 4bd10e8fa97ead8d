// SPDX-License-Identifier: MIT
// A two-stage pick for far reductions of one channel on AVX-512 VBMI: where the sixteen pixels of
// a gather lie within 128 source bytes, or each half of them within 64 (steps up to about 9
// pixels, reductions to 11-25 %), those bytes are loaded whole and the pixels picked by vpermi2b,
// in place of one load per pixel and the inserts that pack them. Included by
// kernels_avx512_vbmi.cpp alone, for its flags.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace scaling::detail {
namespace {

// The span that sixteen pixels at `offset`, each with the one `blend` bytes after it, are picked
// from: 128 source bytes at the first pixel (kWhole), or 64 at the first and 64 at the ninth
// (kHalves, steps up to about 9 pixels); kNone where they fit neither. Tried and dropped: more
// spans per sixteen pixels, two vpermi2b each per row (7 % of 1920 x 1080 and 1366 x 768 ->
// 160 x 90 slower than the loads one by one), and one table of runs of four or two pixels filled
// by merging masked loads (7 %: 3.3 times the fastest peer, against 1.5 with the loads one by
// one; the whole and halved spans 20 % slower through it).
enum class Span { kNone, kWhole, kHalves };

inline std::int64_t bytesBetween(const std::uint32_t* offset, const std::uint8_t* blend, int first,
                                 int last) {
    return std::int64_t{offset[last]} + blend[last] - offset[first] + 1;
}

inline Span spanOf(const std::uint32_t* offset, const std::uint8_t* blend) {
    if (bytesBetween(offset, blend, 0, 15) <= 128) {
        return Span::kWhole;
    }
    if (bytesBetween(offset, blend, 0, 7) <= 64 && bytesBetween(offset, blend, 8, 15) <= 64) {
        return Span::kHalves;
    }
    return Span::kNone;
}

// The first `count` bytes (at most 64) as a mask.
inline __mmask64 firstBytesOf(std::int64_t count) {
    return count >= 64 ? ~__mmask64{0} : count <= 0 ? __mmask64{0} : (__mmask64{1} << count) - 1;
}

// The truncating mean of every byte (vpavgb rounds up).
inline __m512i truncatingMean(__m512i a, __m512i b) {
    const __m512i roundedUp = _mm512_and_si512(_mm512_xor_si512(a, b), _mm512_set1_epi8(1));
    return _mm512_sub_epi8(_mm512_avg_epu8(a, b), roundedUp);
}

// One row's sixteen pixels picked from their span, each averaged with its neighbour, in the low
// 16 bytes. The span is loaded only as far as its pixels' last neighbour, so nothing past the
// bytes a gather reads is touched.
template <Span kSpan>
inline __m512i pickedRow(const std::uint8_t* row, const std::uint32_t* offset,
                         const std::uint8_t* blend, __m512i places, __m512i neighbours) {
    __m512i low;
    __m512i high;
    if constexpr (kSpan == Span::kWhole) {
        const std::int64_t bytes = bytesBetween(offset, blend, 0, 15);
        low = _mm512_maskz_loadu_epi8(firstBytesOf(bytes), row + offset[0]);
        high = _mm512_maskz_loadu_epi8(firstBytesOf(bytes - 64), row + offset[0] + 64);
    } else {
        low = _mm512_maskz_loadu_epi8(firstBytesOf(bytesBetween(offset, blend, 0, 7)),
                                      row + offset[0]);
        high = _mm512_maskz_loadu_epi8(firstBytesOf(bytesBetween(offset, blend, 8, 15)),
                                       row + offset[8]);
    }
    constexpr __mmask64 kLanes = 0xFFFF;
    return truncatingMean(_mm512_maskz_permutex2var_epi8(kLanes, low, places, high),
                          _mm512_maskz_permutex2var_epi8(kLanes, low, neighbours, high));
}

template <bool kAveraged, Span kSpan>
inline void pickPixelsFrom(std::uint8_t* target, const std::uint8_t* upper,
                           const std::uint8_t* lower, const std::uint32_t* offset,
                           const std::uint8_t* blend) {
    // Each pixel's place in the span: its offset less that of the first pixel of its part, plus
    // where the part starts.
    __m512i starts = _mm512_set1_epi32(static_cast<int>(offset[0]));
    if constexpr (kSpan == Span::kHalves) {
        starts = _mm512_mask_set1_epi32(starts, 0xFF00, static_cast<int>(offset[8]) - 64);
    }
    const __m512i places = _mm512_zextsi128_si512(
        _mm512_maskz_cvtepi32_epi8(0xFFFF, _mm512_sub_epi32(_mm512_loadu_si512(offset), starts)));
    const __m512i neighbours = _mm512_add_epi8(
        places, _mm512_zextsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blend))));
    __m512i made = pickedRow<kSpan>(upper, offset, blend, places, neighbours);
    if constexpr (kAveraged) {
        made = truncatingMean(made, pickedRow<kSpan>(lower, offset, blend, places, neighbours));
    }
    _mm512_mask_storeu_epi8(target, 0xFFFF, made);
}

// Sixteen pixels of one channel from their offsets, as the gathering form makes them, where they
// have a span (spanOf); with kAveraged rows upper and lower each so made, then averaged. False,
// having written nothing, where they have none.
template <bool kAveraged>
inline bool pickPixels(std::uint8_t* target, const std::uint8_t* upper, const std::uint8_t* lower,
                       const std::uint32_t* offset, const std::uint8_t* blend) {
    switch (spanOf(offset, blend)) {
        case Span::kWhole:
            pickPixelsFrom<kAveraged, Span::kWhole>(target, upper, lower, offset, blend);
            return true;
        case Span::kHalves:
            pickPixelsFrom<kAveraged, Span::kHalves>(target, upper, lower, offset, blend);
            return true;
        case Span::kNone:
            break;
    }
    return false;
}

}  // namespace
}  // namespace scaling::detail
