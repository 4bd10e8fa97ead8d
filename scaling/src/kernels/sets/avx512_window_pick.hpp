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

inline std::int64_t bytesBetween(const std::uint32_t* offset, const std::uint8_t* blend, int first,
                                 int last) {
    return std::int64_t{offset[last]} + blend[last] - offset[first] + 1;
}

// How the sixteen-pixel groups of a row of one channel are picked, judged from its first group:
// 1 from 128 source bytes at each group's first pixel, 2 from 64 at its first and 64 at its
// ninth (steps up to about 9 pixels), 0 not at all. Along a walk the spans of any two runs of as
// many pixels differ by at most one pixel and one blend, so a first group two bytes inside a
// limit keeps every group of the row within it (the row's end, where blends are dropped and
// offsets repeat, only narrows them). Tried and dropped: more spans per sixteen pixels, two
// vpermi2b each per row (7 % of 1920 x 1080 and 1366 x 768 -> 160 x 90 slower than the loads one
// by one), and one table of runs of four or two pixels filled by merging masked loads (7 %: 3.3
// times the fastest peer, against 1.5 with the loads one by one).
inline int spansOfRow(const std::uint32_t* offset, const std::uint8_t* blend) {
    if (bytesBetween(offset, blend, 0, 15) <= 126) {
        return 1;
    }
    if (bytesBetween(offset, blend, 0, 7) <= 62 && bytesBetween(offset, blend, 8, 15) <= 62) {
        return 2;
    }
    return 0;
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
template <int kSpans>
inline __m512i pickedRow(const std::uint8_t* row, const std::uint32_t* offset,
                         const std::uint8_t* blend, __m512i places, __m512i neighbours) {
    __m512i low;
    __m512i high;
    if constexpr (kSpans == 1) {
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

template <bool kAveraged, int kSpans>
inline void pickPixelsFrom(std::uint8_t* target, const std::uint8_t* upper,
                           const std::uint8_t* lower, const std::uint32_t* offset,
                           const std::uint8_t* blend) {
    // Each pixel's place in the span: its offset less that of the first pixel of its part, plus
    // where the part starts.
    __m512i starts = _mm512_set1_epi32(static_cast<int>(offset[0]));
    if constexpr (kSpans == 2) {
        starts = _mm512_mask_set1_epi32(starts, 0xFF00, static_cast<int>(offset[8]) - 64);
    }
    const __m512i places = _mm512_zextsi128_si512(
        _mm512_maskz_cvtepi32_epi8(0xFFFF, _mm512_sub_epi32(_mm512_loadu_si512(offset), starts)));
    const __m512i neighbours = _mm512_add_epi8(
        places, _mm512_zextsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blend))));
    __m512i made = pickedRow<kSpans>(upper, offset, blend, places, neighbours);
    if constexpr (kAveraged) {
        made = truncatingMean(made, pickedRow<kSpans>(lower, offset, blend, places, neighbours));
    }
    _mm512_mask_storeu_epi8(target, 0xFFFF, made);
}

}  // namespace
}  // namespace scaling::detail
