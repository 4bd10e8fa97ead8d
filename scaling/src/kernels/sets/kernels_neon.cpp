// SPDX-License-Identifier: MIT
// Table-lookup kernels for AArch64 NEON: 16 target samples per lookup. tbl yields 0 for an index
// of 16 or more, like pshufb with its top bit set, so the masks are the same as on x86.
#include <arm_neon.h>

#include "kernels/forms/vector_kernels.hpp"
#include "kernels/row_kernels.hpp"

namespace scaling::detail {

namespace {

struct Isa {
    static constexpr BlockShape kShape{
        .groupWidth = 16, .groupsPerBlock = 1, .windowWidth = 16, .pairs = false};
    static constexpr std::int64_t kWidth = kShape.blockWidth();
    static constexpr bool kLoadsWithinLength = false;
    static constexpr bool kOwnResample = false;
    static constexpr bool kOwnPeriodWindow = false;
    static constexpr bool kStreams = false;
    static constexpr bool kGathers = false;
    using Vec = uint8x16_t;

    static Vec load(const std::uint8_t* p) { return vld1q_u8(p); }
    static void store(std::uint8_t* p, Vec v) { vst1q_u8(p, v); }
    // vhaddq truncates, as averageSamples does.
    static Vec average(Vec a, Vec b) { return vhaddq_u8(a, b); }

    // Every k-th sample: the first of the k rows a structured load splits the samples into.
    template <int kStride, int kBytes>
    requires(kStride == 2 && kBytes == 1) static Vec decimate(const std::uint8_t* p) {
        return vld2q_u8(p).val[0];
    }
    template <int kStride, int kBytes>
    requires(kStride == 3 && kBytes == 1) static Vec decimate(const std::uint8_t* p) {
        return vld3q_u8(p).val[0];
    }
    template <int kStride, int kBytes>
    requires(kStride == 4 && kBytes == 1) static Vec decimate(const std::uint8_t* p) {
        return vld4q_u8(p).val[0];
    }

    // Pixels of 2 or 4 samples: the structured loads of 16- or 32-bit lanes.
    template <int kStride, int kBytes>
    requires(kBytes == 2) static Vec decimate(const std::uint8_t* p) {
        const auto* lanes = reinterpret_cast<const std::uint16_t*>(p);
        if constexpr (kStride == 2) {
            return vreinterpretq_u8_u16(vld2q_u16(lanes).val[0]);
        } else if constexpr (kStride == 3) {
            return vreinterpretq_u8_u16(vld3q_u16(lanes).val[0]);
        } else {
            return vreinterpretq_u8_u16(vld4q_u16(lanes).val[0]);
        }
    }
    template <int kStride, int kBytes>
    requires(kBytes == 4) static Vec decimate(const std::uint8_t* p) {
        const auto* lanes = reinterpret_cast<const std::uint32_t*>(p);
        if constexpr (kStride == 2) {
            return vreinterpretq_u8_u32(vld2q_u32(lanes).val[0]);
        } else if constexpr (kStride == 3) {
            return vreinterpretq_u8_u32(vld3q_u32(lanes).val[0]);
        } else {
            return vreinterpretq_u8_u32(vld4q_u32(lanes).val[0]);
        }
    }

    static Vec zero() { return vdupq_n_u8(0); }
    static Vec bitwiseOr(Vec a, Vec b) { return vorrq_u8(a, b); }
    static Vec lookUp(Vec samples, Vec masks) { return vqtbl1q_u8(samples, masks); }

    template <int kBytes>
    static Vec interleaveLow(Vec a, Vec b) {
        if constexpr (kBytes == 1) {
            return vzip1q_u8(a, b);
        } else if constexpr (kBytes == 2) {
            return vreinterpretq_u8_u16(
                vzip1q_u16(vreinterpretq_u16_u8(a), vreinterpretq_u16_u8(b)));
        } else {
            return vreinterpretq_u8_u32(
                vzip1q_u32(vreinterpretq_u32_u8(a), vreinterpretq_u32_u8(b)));
        }
    }
    template <int kBytes>
    static Vec interleaveHigh(Vec a, Vec b) {
        if constexpr (kBytes == 1) {
            return vzip2q_u8(a, b);
        } else if constexpr (kBytes == 2) {
            return vreinterpretq_u8_u16(
                vzip2q_u16(vreinterpretq_u16_u8(a), vreinterpretq_u16_u8(b)));
        } else {
            return vreinterpretq_u8_u32(
                vzip2q_u32(vreinterpretq_u32_u8(a), vreinterpretq_u32_u8(b)));
        }
    }
};

}  // namespace

const RowKernels& neonKernels() {
    static const RowKernels kernels = vectorKernels<Isa>();
    return kernels;
}

}  // namespace scaling::detail
