// Byte-permute kernels for AVX-512 VBMI: vpermb picks any of 64 bytes, so 64 target samples come
// from one 64-byte source window (every enlargement) or a few of them.
#include <immintrin.h>

#include "kernel_loop.hpp"
#include "row_kernels.hpp"

namespace scaling::detail {

namespace {

struct Block {
    static constexpr bool kLoadsWithinLength = true;
    static constexpr std::int64_t kWidth = 64;
    using Vec = __m512i;

    static Vec load(const std::uint8_t* p) { return _mm512_loadu_si512(p); }
    static void store(std::uint8_t* p, Vec v) { _mm512_storeu_si512(p, v); }

    // vpavgb rounds up; taking off the low bit of a ^ b makes it truncate.
    static Vec average(Vec a, Vec b) {
        const Vec roundedUp = _mm512_and_si512(_mm512_xor_si512(a, b), _mm512_set1_epi8(1));
        return _mm512_sub_epi8(_mm512_avg_epu8(a, b), roundedUp);
    }

    // _mm512_permutexvar_epi8 itself trips GCC 12's -Wmaybe-uninitialized; the zero-masking
    // form with every lane active is the same instruction.
    static Vec permuteAll(Vec indices, Vec samples) {
        return _mm512_maskz_permutexvar_epi8(~__mmask64{0}, indices, samples);
    }

    // Lanes whose mask byte has its top bit clear take a sample; the others come out 0.
    static Vec permuteActive(Vec indices, Vec samples) {
        const __mmask64 active = ~_mm512_movepi8_mask(indices);
        return _mm512_maskz_permutexvar_epi8(active, indices, samples);
    }

    // Loads the window at `at` as far as `length`; masked-off bytes are not read at all (a
    // masked load does not fault on them) and come out 0.
    template <bool kWithin>
    static Vec loadWindow(const std::uint8_t* row, std::int64_t at, std::int64_t length) {
        if (!kWithin) {
            return load(row + at);
        }
        const std::int64_t available = length - at;
        const __mmask64 present = available >= kWidth ? ~__mmask64{0}
                                  : available <= 0    ? __mmask64{0}
                                                      : (__mmask64{1} << available) - 1;
        return _mm512_maskz_loadu_epi8(present, row + at);
    }

    template <bool kWithin>
    static Vec resampleFrom(const std::uint8_t* row, std::int64_t at, std::int64_t length,
                            const ShuffleBlock& block, const std::uint8_t* masks) {
        if (block.windows == 1) {
            // Every lane lies in the one window: none needs zeroing.
            const Vec samples = loadWindow<kWithin>(row, at, length);
            return average(permuteAll(load(masks), samples),
                           permuteAll(load(masks + kWidth), samples));
        }
        Vec taken = _mm512_setzero_si512();
        Vec neighbours = _mm512_setzero_si512();
        for (std::uint32_t w = 0; w < block.windows; ++w) {
            const Vec samples = loadWindow<kWithin>(row, at, length);
            taken = _mm512_or_si512(taken, permuteActive(load(masks), samples));
            neighbours = _mm512_or_si512(neighbours, permuteActive(load(masks + kWidth), samples));
            at += kWidth;
            masks += 2 * kWidth;
        }
        return average(taken, neighbours);
    }

    static Vec resample(const std::uint8_t* source, std::int64_t shift, const ShuffleBlock& block,
                        const std::uint8_t* masks) {
        return resampleFrom<false>(source, block.base[0] - shift, 0, block, masks);
    }

    static Vec resampleWithin(const std::uint8_t* row, std::int64_t length,
                              const ShuffleBlock& block, const std::uint8_t* masks) {
        return resampleFrom<true>(row, block.base[0], length, block, masks);
    }
};

void resampleAvx512(std::uint8_t* target, const std::uint8_t* row, const ColumnMap& map) {
    resampleBlocks<Block, false>(target, row, map, nullptr, nullptr);
}

void resampleBlendingAvx512(std::uint8_t* target, const std::uint8_t* row, const ColumnMap& map,
                            const std::uint8_t* upper, std::uint8_t* blended) {
    resampleBlocks<Block, true>(target, row, map, upper, blended);
}

void averageAvx512(std::uint8_t* target, const std::uint8_t* a, const std::uint8_t* b,
                   std::int64_t length) {
    std::int64_t i = 0;
    for (; i + Block::kWidth <= length; i += Block::kWidth) {
        Block::store(target + i, Block::average(Block::load(a + i), Block::load(b + i)));
    }
    averageSamplesFrom(target, a, b, i, length);
}

}  // namespace

const RowKernels& avx512VbmiKernels() {
    static const RowKernels kernels{
        {64, 1}, true, &resampleAvx512, &resampleBlendingAvx512, &averageAvx512};
    return kernels;
}

}  // namespace scaling::detail
