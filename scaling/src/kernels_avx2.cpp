// Byte-shuffle kernels for AVX2: two groups of 16 target samples per shuffle, one in each 128-bit
// lane, each lane with its own source window (vpshufb does not cross lanes).
#include <immintrin.h>

#include "kernel_loop.hpp"
#include "row_kernels.hpp"

namespace scaling::detail {

namespace {

constexpr int kGroupWidth = 16;

struct Isa {
    static constexpr bool kLoadsWithinLength = false;
    static constexpr std::int64_t kWindowWidth = 16;
    static constexpr std::int64_t kWidth = 2 * kGroupWidth;
    using Vec = __m256i;

    static Vec load(const std::uint8_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    static void store(std::uint8_t* p, Vec v) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
    }

    // vpavgb rounds up; taking off the low bit of a ^ b makes it truncate.
    static Vec average(Vec a, Vec b) {
        const Vec roundedUp = _mm256_and_si256(_mm256_xor_si256(a, b), _mm256_set1_epi8(1));
        return _mm256_sub_epi8(_mm256_avg_epu8(a, b), roundedUp);
    }

    static Vec loadPair(const std::uint8_t* low, const std::uint8_t* high) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(low));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(high));
        return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
    }

    static Vec resample(const std::uint8_t* source, std::int64_t shift, const ShuffleBlock& block,
                        const std::uint8_t* masks) {
        const std::uint8_t* low = source + (block.base[0] - shift);
        const std::uint8_t* high = source + (block.base[1] - shift);
        Vec taken = _mm256_setzero_si256();
        Vec neighbours = _mm256_setzero_si256();
        for (std::uint32_t w = 0; w < block.windows; ++w) {
            const Vec samples = loadPair(low, high);
            taken = _mm256_or_si256(taken, _mm256_shuffle_epi8(samples, load(masks)));
            neighbours =
                _mm256_or_si256(neighbours, _mm256_shuffle_epi8(samples, load(masks + kWidth)));
            low += kGroupWidth;
            high += kGroupWidth;
            masks += 2 * kWidth;
        }
        return average(taken, neighbours);
    }
};

}  // namespace

const RowKernels& avx2Kernels() {
    static const RowKernels kernels = vectorKernels<Isa>({kGroupWidth, 2, kGroupWidth, false});
    return kernels;
}

}  // namespace scaling::detail
