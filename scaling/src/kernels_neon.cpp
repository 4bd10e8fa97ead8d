// Table-lookup kernels for AArch64 NEON: 16 target samples per lookup. tbl yields 0 for an index
// of 16 or more, like pshufb with its top bit set, so the masks are the same as on x86.
#include <arm_neon.h>

#include "map_scalar.hpp"
#include "row_kernels.hpp"

namespace scaling::detail {

namespace {

void resampleNeon(std::uint8_t* target, const std::uint8_t* row, const ColumnMap& map) {
    const std::uint8_t* masks = map.masks;
    for (std::int64_t b = 0; b < map.blockCount; ++b) {
        const ShuffleBlock& block = map.blocks[b];
        const std::int64_t first = b * kGroupWidth;
        if (block.windows == 0) {
            resampleSamples(target, row, map, first, first + kGroupWidth);
            continue;
        }
        const std::uint8_t* window = row + block.base[0];
        uint8x16_t out = vdupq_n_u8(0);
        for (std::uint32_t w = 0; w < block.windows; ++w) {
            const uint8x16_t samples = vld1q_u8(window);
            // vhaddq truncates, as averageSamples does.
            const uint8x16_t averaged = vhaddq_u8(samples, vld1q_u8(window + 1));
            out = vorrq_u8(out, vqtbl1q_u8(samples, vld1q_u8(masks)));
            out = vorrq_u8(out, vqtbl1q_u8(averaged, vld1q_u8(masks + kGroupWidth)));
            window += kGroupWidth;
            masks += 2 * kGroupWidth;
        }
        vst1q_u8(target + first, out);
    }
    resampleSamples(target, row, map, map.blockCount * kGroupWidth, map.length);
}

void averageNeon(std::uint8_t* target, const std::uint8_t* a, const std::uint8_t* b,
                 std::int64_t length) {
    std::int64_t i = 0;
    for (; i + kGroupWidth <= length; i += kGroupWidth) {
        vst1q_u8(target + i, vhaddq_u8(vld1q_u8(a + i), vld1q_u8(b + i)));
    }
    averageSamplesFrom(target, a, b, i, length);
}

}  // namespace

const RowKernels& neonKernels() {
    static const RowKernels kernels{1, &resampleNeon, &averageNeon};
    return kernels;
}

}  // namespace scaling::detail
