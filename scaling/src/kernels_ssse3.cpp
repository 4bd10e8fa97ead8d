// Byte-shuffle kernels for SSSE3: 16 target samples per shuffle.
#include <tmmintrin.h>

#include "map_scalar.hpp"
#include "row_kernels.hpp"

namespace scaling::detail {

namespace {

// pavgb rounds up; taking off the low bit of a ^ b makes it truncate, as averageSamples does.
inline __m128i truncatingAverage(__m128i a, __m128i b) {
    const __m128i roundedUp = _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1));
    return _mm_sub_epi8(_mm_avg_epu8(a, b), roundedUp);
}

inline __m128i load(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

void resampleSsse3(std::uint8_t* target, const std::uint8_t* row, const ColumnMap& map) {
    const std::uint8_t* masks = map.masks;
    for (std::int64_t b = 0; b < map.blockCount; ++b) {
        const ShuffleBlock& block = map.blocks[b];
        const std::int64_t first = b * kGroupWidth;
        if (block.windows == 0) {
            resampleSamples(target, row, map, first, first + kGroupWidth);
            continue;
        }
        const std::uint8_t* window = row + block.base[0];
        __m128i out = _mm_setzero_si128();
        for (std::uint32_t w = 0; w < block.windows; ++w) {
            const __m128i samples = load(window);
            const __m128i averaged = truncatingAverage(samples, load(window + 1));
            out = _mm_or_si128(out, _mm_shuffle_epi8(samples, load(masks)));
            out = _mm_or_si128(out, _mm_shuffle_epi8(averaged, load(masks + kGroupWidth)));
            window += kGroupWidth;
            masks += 2 * kGroupWidth;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + first), out);
    }
    resampleSamples(target, row, map, map.blockCount * kGroupWidth, map.length);
}

void averageSsse3(std::uint8_t* target, const std::uint8_t* a, const std::uint8_t* b,
                  std::int64_t length) {
    std::int64_t i = 0;
    for (; i + kGroupWidth <= length; i += kGroupWidth) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i),
                         truncatingAverage(load(a + i), load(b + i)));
    }
    averageSamplesFrom(target, a, b, i, length);
}

}  // namespace

const RowKernels& ssse3Kernels() {
    static const RowKernels kernels{1, &resampleSsse3, &averageSsse3};
    return kernels;
}

}  // namespace scaling::detail
