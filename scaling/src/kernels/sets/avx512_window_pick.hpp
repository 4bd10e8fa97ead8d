// SPDX-License-Identifier: MIT
// A two-stage pick for far reductions of one channel on AVX-512 VBMI: where the sixteen pixels of
// a gather lie within 128 source bytes (steps up to about 8 pixels, reductions to 12-25 %), the
// span is loaded whole and its pixels picked by vpermi2b, in place of one load per pixel and the
// inserts that pack them. Included by kernels_avx512_vbmi.cpp alone, for its flags.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace scaling::detail {
namespace {

// Whether sixteen pixels at `offset`, each with the one `blend` bytes after it, lie within 128
// source bytes. Two or four spans per sixteen pixels (two vpermi2b per span and row) were
// measured too and lost to the loads one by one, at 7 % and on 1366 x 768 -> 160 x 90.
inline bool fitsOneWindow(const std::uint32_t* offset, const std::uint8_t* blend) {
    return offset[15] + blend[15] - offset[0] < 128;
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

// One row's sixteen pixels picked from the span at its first pixel's offset, each averaged with
// its neighbour, in the low 16 bytes. The span is loaded only as far as the last pixel's
// neighbour, so nothing past the bytes a gather reads is touched.
inline __m512i pickedRow(const std::uint8_t* row, const std::uint32_t* offset,
                         const std::uint8_t* blend, __m512i places, __m512i neighbours) {
    const std::uint8_t* from = row + offset[0];
    const std::int64_t bytes = std::int64_t{offset[15]} + blend[15] - offset[0] + 1;
    const __m512i low = _mm512_maskz_loadu_epi8(firstBytesOf(bytes), from);
    const __m512i high = _mm512_maskz_loadu_epi8(firstBytesOf(bytes - 64), from + 64);
    constexpr __mmask64 kLanes = 0xFFFF;
    return truncatingMean(_mm512_maskz_permutex2var_epi8(kLanes, low, places, high),
                          _mm512_maskz_permutex2var_epi8(kLanes, low, neighbours, high));
}

// Sixteen pixels of one channel from their offsets, as the gathering form makes them, where they
// fit one span (fitsOneWindow); with kAveraged rows upper and lower each so made, then averaged.
// False, having written nothing, where they do not fit.
template <bool kAveraged>
inline bool pickPixels(std::uint8_t* target, const std::uint8_t* upper, const std::uint8_t* lower,
                       const std::uint32_t* offset, const std::uint8_t* blend) {
    if (!fitsOneWindow(offset, blend)) {
        return false;
    }
    // Each pixel's place in the span: its offset less the first pixel's.
    const __m512i offsets = _mm512_loadu_si512(offset);
    const __m512i places = _mm512_zextsi128_si512(_mm512_maskz_cvtepi32_epi8(
        0xFFFF, _mm512_sub_epi32(offsets, _mm512_set1_epi32(static_cast<int>(offset[0])))));
    const __m512i neighbours = _mm512_add_epi8(
        places, _mm512_zextsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blend))));
    __m512i made = pickedRow(upper, offset, blend, places, neighbours);
    if constexpr (kAveraged) {
        made = truncatingMean(made, pickedRow(lower, offset, blend, places, neighbours));
    }
    _mm512_mask_storeu_epi8(target, 0xFFFF, made);
    return true;
}

}  // namespace
}  // namespace scaling::detail
