// SPDX-License-Identifier: MIT
#include "plan/small_image.hpp"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "plan/small_plane.hpp"
#include "plan/small_rows.hpp"
#include "walk/stepping.hpp"

namespace scaling::detail {

namespace {

constexpr std::int32_t kPixelBytes = kSmallImageChannels;

// Per target column the byte offsets of its source pixel and of the pixel it is averaged with
// (the next, or itself where the column does not blend; the repeated columns at the end take the
// last pixel), as the plain scaler's walk across gives them.
struct PixelColumns {
    std::int32_t take[kSmallTargetWidth];
    std::int32_t neighbour[kSmallTargetWidth];
#if defined(__SSE2__)
    alignas(16) std::uint32_t blendMask[kSmallTargetWidth];  // all ones where the column blends
#endif
    bool blends = false;  // some column blends with the next
    // Columns before this one go four at a time, the last four ending on it (over columns made
    // already, with the same values); 0, or at least 4.
    std::int32_t vectorColumns = 0;
};

void walkPixelColumns(const Stepping& step, std::int32_t sourceWidth, std::int32_t targetWidth,
                      PixelColumns& columns) {
    Walk walk;
    for (; walk.t < step.count; advance(step, targetWidth, walk)) {
        const bool blend = blends(step, walk, sourceWidth);
        columns.take[walk.t] = static_cast<std::int32_t>(walk.s * kPixelBytes);
        columns.neighbour[walk.t] = static_cast<std::int32_t>((walk.s + blend) * kPixelBytes);
#if defined(__SSE2__)
        columns.blendMask[walk.t] = blend ? ~std::uint32_t{0} : 0;
#endif
        columns.blends = columns.blends || blend;
    }
    for (std::int64_t t = step.count; t < targetWidth; ++t) {
        columns.take[t] = columns.neighbour[t] = static_cast<std::int32_t>(walk.s * kPixelBytes);
#if defined(__SSE2__)
        columns.blendMask[t] = 0;
#endif
    }
#if defined(__SSE2__)
    // A blending row reads each column's pixel and the next in one 8-byte load, which for a
    // column on the last source pixel would read past the row: such columns, only ever at the
    // end, go one at a time.
    std::int32_t paired = targetWidth;
    if (columns.blends) {
        const std::int32_t last = (sourceWidth - 1) * kPixelBytes;
        while (paired > 0 && columns.take[paired - 1] == last) {
            --paired;
        }
    }
    columns.vectorColumns = paired >= 4 ? paired : 0;
#endif
}

// The truncating average of every byte, the plain scaler's meanOf, four pixels to a word.
inline std::uint32_t meanOfPixels(std::uint32_t a, std::uint32_t b) {
    return (a & b) + (((a ^ b) >> 1) & 0x7f7f7f7fu);
}

inline std::uint32_t pixelAt(const std::uint8_t* at) {
    std::uint32_t pixel;
    std::memcpy(&pixel, at, sizeof pixel);
    return pixel;
}

inline std::uint32_t resamplePixel(const std::uint8_t* row, const PixelColumns& columns,
                                   std::int32_t x) {
    return meanOfPixels(pixelAt(row + columns.take[x]), pixelAt(row + columns.neighbour[x]));
}

#if defined(__SSE2__)

inline __m128i meanOfBytes(__m128i a, __m128i b) {
    return _mm_add_epi8(_mm_and_si128(a, b),
                        _mm_and_si128(_mm_srli_epi16(_mm_xor_si128(a, b), 1), _mm_set1_epi8(0x7f)));
}

// Columns x .. x + 3 of a row resampled across. With Blends, each column's pixel and the next
// come in one 8-byte load, and the next is kept only where the column blends.
template <bool Blends>
inline __m128i resampleFour(const std::uint8_t* row, const PixelColumns& columns, std::int32_t x) {
    const std::int32_t* take = columns.take + x;
    if constexpr (!Blends) {
        const __m128i low =
            _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(pixelAt(row + take[0]))),
                               _mm_cvtsi32_si128(static_cast<int>(pixelAt(row + take[1]))));
        const __m128i high =
            _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(pixelAt(row + take[2]))),
                               _mm_cvtsi32_si128(static_cast<int>(pixelAt(row + take[3]))));
        return _mm_unpacklo_epi64(low, high);
    } else {
        const auto pairAt = [row](std::int32_t offset) {
            return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + offset));
        };
        const __m128 low = _mm_castsi128_ps(_mm_unpacklo_epi64(pairAt(take[0]), pairAt(take[1])));
        const __m128 high = _mm_castsi128_ps(_mm_unpacklo_epi64(pairAt(take[2]), pairAt(take[3])));
        const __m128i first = _mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i next = _mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1)));
        const __m128i mask =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns.blendMask + x));
        // The neighbour where the column blends, else the pixel itself (whose mean is itself).
        const __m128i neighbour =
            _mm_xor_si128(first, _mm_and_si128(_mm_xor_si128(first, next), mask));
        return meanOfBytes(first, neighbour);
    }
}

template <bool Blends, bool TwoRows>
void writeVectorColumns(std::uint8_t* target, const std::uint8_t* upper, const std::uint8_t* lower,
                        const PixelColumns& columns) {
    const auto four = [&](std::int32_t x) {
        __m128i pixels = resampleFour<Blends>(upper, columns, x);
        if constexpr (TwoRows) {
            // Each row resampled across first, then the two averaged: the plain order.
            pixels = meanOfBytes(pixels, resampleFour<Blends>(lower, columns, x));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + x * kPixelBytes), pixels);
    };
    const std::int32_t end = columns.vectorColumns;
    std::int32_t x = 0;
    for (; x + 4 <= end; x += 4) {
        four(x);
    }
    if (x < end) {
        four(end - 4);
    }
}

#endif

void writePixelRow(std::uint8_t* target, const std::uint8_t* upper, const std::uint8_t* lower,
                   const PixelColumns& columns, std::int32_t targetWidth) {
#if defined(__SSE2__)
    const bool twoRows = upper != lower;
    if (columns.blends) {
        twoRows ? writeVectorColumns<true, true>(target, upper, lower, columns)
                : writeVectorColumns<true, false>(target, upper, lower, columns);
    } else {
        twoRows ? writeVectorColumns<false, true>(target, upper, lower, columns)
                : writeVectorColumns<false, false>(target, upper, lower, columns);
    }
#endif
    for (std::int32_t x = columns.vectorColumns; x < targetWidth; ++x) {
        std::uint32_t pixel = resamplePixel(upper, columns, x);
        if (upper != lower) {
            pixel = meanOfPixels(pixel, resamplePixel(lower, columns, x));
        }
        std::memcpy(target + x * kPixelBytes, &pixel, sizeof pixel);
    }
}

}  // namespace

void scaleSmallImage(std::uint8_t* target, std::int64_t targetStride, const std::uint8_t* source,
                     std::int64_t sourceStride, std::int32_t sourceWidth, std::int32_t sourceHeight,
                     std::int32_t targetWidth, std::int32_t targetHeight, float midpointFraction) {
    if (!takesSmallTargetArguments(target, source, sourceWidth, sourceHeight, targetWidth,
                                   targetHeight)) {
        return;
    }
    PixelColumns columns;
    walkPixelColumns(steppingOf(sourceWidth, targetWidth, midpointFraction), sourceWidth,
                     targetWidth, columns);
    walkSmallRows(target, targetStride, source, sourceStride, sourceHeight, targetHeight,
                  midpointFraction,
                  [&](std::uint8_t* row, const std::uint8_t* upper, const std::uint8_t* lower) {
                      writePixelRow(row, upper, lower, columns, targetWidth);
                  });
}

}  // namespace scaling::detail
