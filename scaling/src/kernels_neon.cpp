// Table-lookup kernels for AArch64 NEON: 16 target samples per lookup. tbl yields 0 for an index
// of 16 or more, like pshufb with its top bit set, so the masks are the same as on x86.
#include <arm_neon.h>

#include "kernel_loop.hpp"
#include "row_kernels.hpp"

namespace scaling::detail {

namespace {

struct Isa {
    static constexpr bool kLoadsWithinLength = false;
    static constexpr std::int64_t kWindowWidth = 16;
    static constexpr std::int64_t kWidth = 16;
    using Vec = uint8x16_t;

    static Vec load(const std::uint8_t* p) { return vld1q_u8(p); }
    static void store(std::uint8_t* p, Vec v) { vst1q_u8(p, v); }
    // vhaddq truncates, as averageSamples does.
    static Vec average(Vec a, Vec b) { return vhaddq_u8(a, b); }

    // Every k-th sample: the first of the k rows a structured load splits the samples into.
    template <int kStride>
    requires(kStride == 2) static Vec decimate(const std::uint8_t* p) { return vld2q_u8(p).val[0]; }
    template <int kStride>
    requires(kStride == 3) static Vec decimate(const std::uint8_t* p) { return vld3q_u8(p).val[0]; }
    template <int kStride>
    requires(kStride == 4) static Vec decimate(const std::uint8_t* p) { return vld4q_u8(p).val[0]; }

    static constexpr bool kPeriodic = true;
    static constexpr std::int64_t kGroups = 1;  // loaded and stored as any vector
    static Vec lookUp(Vec samples, Vec masks) { return vqtbl1q_u8(samples, masks); }

    static Vec interleaveLow(Vec a, Vec b) { return vzip1q_u8(a, b); }
    static Vec interleaveHigh(Vec a, Vec b) { return vzip2q_u8(a, b); }

    static Vec resample(const std::uint8_t* source, std::int64_t shift, const ShuffleBlock& block,
                        const std::uint8_t* masks) {
        const std::uint8_t* window = source + (block.base[0] - shift);
        Vec taken = vdupq_n_u8(0);
        Vec neighbours = vdupq_n_u8(0);
        for (std::uint32_t w = 0; w < block.windows; ++w) {
            const Vec samples = load(window);
            taken = vorrq_u8(taken, vqtbl1q_u8(samples, load(masks)));
            neighbours = vorrq_u8(neighbours, vqtbl1q_u8(samples, load(masks + kWidth)));
            window += kWidth;
            masks += 2 * kWidth;
        }
        return average(taken, neighbours);
    }
};

}  // namespace

const RowKernels& neonKernels() {
    static const RowKernels kernels = vectorKernels<Isa>({16, 1, 16, false});
    return kernels;
}

}  // namespace scaling::detail
