// Byte-shuffle kernels for SSSE3: 16 target samples per shuffle.
#include <tmmintrin.h>

#include "kernel_loop.hpp"
#include "row_kernels.hpp"

namespace scaling::detail {

namespace {

struct Isa {
    static constexpr bool kLoadsWithinLength = false;
    static constexpr std::int64_t kWindowWidth = 16;
    static constexpr std::int64_t kWidth = 16;
    using Vec = __m128i;

    static Vec load(const std::uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
    static void store(std::uint8_t* p, Vec v) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    }

    // pavgb rounds up; taking off the low bit of a ^ b makes it truncate, as averageSamples does.
    static Vec average(Vec a, Vec b) {
        const Vec roundedUp = _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1));
        return _mm_sub_epi8(_mm_avg_epu8(a, b), roundedUp);
    }

    static Vec resample(const std::uint8_t* source, std::int64_t shift, const ShuffleBlock& block,
                        const std::uint8_t* masks) {
        const std::uint8_t* window = source + (block.base[0] - shift);
        Vec taken = _mm_setzero_si128();
        Vec neighbours = _mm_setzero_si128();
        for (std::uint32_t w = 0; w < block.windows; ++w) {
            const Vec samples = load(window);
            taken = _mm_or_si128(taken, _mm_shuffle_epi8(samples, load(masks)));
            neighbours = _mm_or_si128(neighbours, _mm_shuffle_epi8(samples, load(masks + kWidth)));
            window += kWidth;
            masks += 2 * kWidth;
        }
        return average(taken, neighbours);
    }
};

}  // namespace

const RowKernels& ssse3Kernels() {
    static const RowKernels kernels = vectorKernels<Isa>({16, 1, 16, false});
    return kernels;
}

}  // namespace scaling::detail
