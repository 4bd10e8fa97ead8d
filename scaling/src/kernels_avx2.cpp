// Byte-shuffle kernels for AVX2: two groups of 16 target samples per shuffle, one in each 128-bit
// lane, each lane with its own source window (vpshufb does not cross lanes).
#include <immintrin.h>

#include "map_scalar.hpp"
#include "row_kernels.hpp"

namespace scaling::detail {

namespace {

constexpr int kBlockWidth = 2 * kGroupWidth;

inline __m256i truncatingAverage(__m256i a, __m256i b) {
    const __m256i roundedUp = _mm256_and_si256(_mm256_xor_si256(a, b), _mm256_set1_epi8(1));
    return _mm256_sub_epi8(_mm256_avg_epu8(a, b), roundedUp);
}

inline __m256i load(const std::uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

inline __m256i loadPair(const std::uint8_t* low, const std::uint8_t* high) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(low));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(high));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

void resampleAvx2(std::uint8_t* target, const std::uint8_t* row, const ColumnMap& map) {
    const std::uint8_t* masks = map.masks;
    for (std::int64_t b = 0; b < map.blockCount; ++b) {
        const ShuffleBlock& block = map.blocks[b];
        const std::int64_t first = b * kBlockWidth;
        if (block.windows == 0) {
            resampleSamples(target, row, map, first, first + kBlockWidth);
            continue;
        }
        const std::uint8_t* low = row + block.base[0];
        const std::uint8_t* high = row + block.base[1];
        __m256i out = _mm256_setzero_si256();
        for (std::uint32_t w = 0; w < block.windows; ++w) {
            const __m256i samples = loadPair(low, high);
            const __m256i averaged = truncatingAverage(samples, loadPair(low + 1, high + 1));
            out = _mm256_or_si256(out, _mm256_shuffle_epi8(samples, load(masks)));
            out = _mm256_or_si256(out, _mm256_shuffle_epi8(averaged, load(masks + kBlockWidth)));
            low += kGroupWidth;
            high += kGroupWidth;
            masks += 2 * kBlockWidth;
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + first), out);
    }
    resampleSamples(target, row, map, map.blockCount * kBlockWidth, map.length);
}

void averageAvx2(std::uint8_t* target, const std::uint8_t* a, const std::uint8_t* b,
                 std::int64_t length) {
    std::int64_t i = 0;
    for (; i + kBlockWidth <= length; i += kBlockWidth) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i),
                            truncatingAverage(load(a + i), load(b + i)));
    }
    averageSamplesFrom(target, a, b, i, length);
}

}  // namespace

const RowKernels& avx2Kernels() {
    static const RowKernels kernels{2, &resampleAvx2, &averageAvx2};
    return kernels;
}

}  // namespace scaling::detail
