// SPDX-License-Identifier: MIT
// Table-lookup kernels for AArch64 NEON: 16 target samples per lookup. tbl yields 0 for an index
// of 16 or more, like pshufb with its top bit set, so the masks are the same as on x86.
#include <arm_neon.h>

#include "kernel_loop.hpp"
#include "row_kernels.hpp"

namespace scaling::detail {

namespace {

struct Isa {
    static constexpr BlockShape kShape{
        .groupWidth = 16, .groupsPerBlock = 1, .windowWidth = 16, .pairs = false};
    static constexpr std::int64_t kWidth = kShape.blockWidth();
    static constexpr bool kLoadsWithinLength = false;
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
    static Vec zero() { return vdupq_n_u8(0); }
    static Vec either(Vec a, Vec b) { return vorrq_u8(a, b); }
    static Vec lookUp(Vec samples, Vec masks) { return vqtbl1q_u8(samples, masks); }

    static Vec interleaveLow(Vec a, Vec b) { return vzip1q_u8(a, b); }
    static Vec interleaveHigh(Vec a, Vec b) { return vzip2q_u8(a, b); }
};

}  // namespace

const RowKernels& neonKernels() {
    static const RowKernels kernels = vectorKernels<Isa>();
    return kernels;
}

}  // namespace scaling::detail
