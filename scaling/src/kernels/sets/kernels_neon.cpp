// SPDX-License-Identifier: MIT
// Table-lookup kernels for AArch64 NEON: 16 target samples per lookup. tbl yields 0 for an index
// of 16 or more, like pshufb with its top bit set, so the masks are the same as on x86.
#include <arm_neon.h>

#include <cstring>

#include "kernels/forms/vector_kernels.hpp"
#include "kernels/forms/vector_kernels16.hpp"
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
    static constexpr bool kGathers = true;
    static constexpr bool kPixelMaps = false;
    static constexpr std::int64_t kGatherPixels = 4;
    using Vec = uint8x16_t;

    static Vec load(const std::uint8_t* p) { return vld1q_u8(p); }
    static void store(std::uint8_t* p, Vec v) { vst1q_u8(p, v); }
    // vhaddq truncates, as averageSamples does.
    static Vec average(Vec a, Vec b) { return vhaddq_u8(a, b); }
    static Vec averageWords(Vec a, Vec b) {
        return vreinterpretq_u8_u16(vhaddq_u16(vreinterpretq_u16_u8(a), vreinterpretq_u16_u8(b)));
    }

    // Byte i of a word of kWordBytes from pixel kFirst on: the place of its pixel's blend, and
    // its own place in the vector.
    template <int kWordBytes, int kFirst>
    static constexpr std::uint8_t kSpread[16] = {
        kFirst + 0 / kWordBytes,  kFirst + 1 / kWordBytes,  kFirst + 2 / kWordBytes,
        kFirst + 3 / kWordBytes,  kFirst + 4 / kWordBytes,  kFirst + 5 / kWordBytes,
        kFirst + 6 / kWordBytes,  kFirst + 7 / kWordBytes,  kFirst + 8 / kWordBytes,
        kFirst + 9 / kWordBytes,  kFirst + 10 / kWordBytes, kFirst + 11 / kWordBytes,
        kFirst + 12 / kWordBytes, kFirst + 13 / kWordBytes, kFirst + 14 / kWordBytes,
        kFirst + 15 / kWordBytes};
    static constexpr std::uint8_t kPlaces[16] = {0, 1, 2,  3,  4,  5,  6,  7,
                                                 8, 9, 10, 11, 12, 13, 14, 15};

    // Words from pixel kFirst on, each averaged with the bytes its pixel's blend further on (the
    // neighbour, in the same word), by one lookup; a byte past its word is not kept.
    template <int kWordBytes, int kFirst, typename Mean = Isa>
    static Vec withNeighbours(Vec words, Vec blends) {
        const Vec places =
            vandq_u8(vaddq_u8(vqtbl1q_u8(blends, load(kSpread<kWordBytes, kFirst>)), load(kPlaces)),
                     vdupq_n_u8(15));
        return Mean::average(words, vqtbl1q_u8(words, places));
    }

    // The first kChannels bytes of each word of kWordBytes, packed from byte kTo on (0xFF: 0).
    template <int kChannels, int kWordBytes, int kTo>
    static constexpr auto kFront = [] {
        struct Bytes {
            std::uint8_t at[16];
        } front{};
        for (int i = 0; i < 16; ++i) {
            const int from = i - kTo;
            front.at[i] =
                from >= 0 && from < 16 / kWordBytes * kChannels
                    ? static_cast<std::uint8_t>(from / kChannels * kWordBytes + from % kChannels)
                    : 0xFF;
        }
        return front;
    }();

    template <int kChannels, typename Mean = Isa>
    static Vec gatheredRow(const std::uint8_t* row, const std::uint32_t* offset, Vec blends) {
        if constexpr (kChannels <= 2) {
            const Vec made = withNeighbours<4, 0, Mean>(
                wordsAt<Isa, std::uint32_t, kChannels>(row, offset), blends);
            return vqtbl1q_u8(made, load(kFront<kChannels, 4, 0>.at));
        } else {
            const Vec low = withNeighbours<8, 0, Mean>(
                wordsAt<Isa, std::uint64_t, kChannels>(row, offset), blends);
            const Vec high = withNeighbours<8, 2, Mean>(
                wordsAt<Isa, std::uint64_t, kChannels>(row, offset + 2 * kChannels), blends);
            return vorrq_u8(vqtbl1q_u8(low, load(kFront<kChannels, 8, 0>.at)),
                            vqtbl1q_u8(high, load(kFront<kChannels, 8, 2 * kChannels>.at)));
        }
    }

    // Four pixels of a far reduction (gather.hpp): per pixel a word from its offset, holding it
    // and the pixel after it, averaged with the neighbour, packed; with kAveraged the same from
    // rows upper and lower, averaged. Only the pixels' bytes are stored.
    // Blended by Mean::average: this set's, or its 16-bit set's (vector_kernels16.hpp).
    template <int kChannels, bool kAveraged, typename Mean = Isa>
    static void gatherPixels(std::uint8_t* target, const std::uint8_t* upper,
                             const std::uint8_t* lower, const std::uint32_t* offset,
                             const std::uint8_t* blend) {
        std::uint8_t pixelBlends[16] = {blend[0], blend[kChannels], blend[2 * kChannels],
                                        blend[3 * kChannels]};
        const Vec blends = load(pixelBlends);
        Vec made = gatheredRow<kChannels, Mean>(upper, offset, blends);
        if constexpr (kAveraged) {
            made = Mean::average(made, gatheredRow<kChannels, Mean>(lower, offset, blends));
        }
        std::uint8_t bytes[16];
        store(bytes, made);
        std::memcpy(target, bytes, 4 * kChannels);
    }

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
        } else if constexpr (kBytes == 4) {
            return vreinterpretq_u8_u32(
                vzip1q_u32(vreinterpretq_u32_u8(a), vreinterpretq_u32_u8(b)));
        } else {
            // The 16-bit set's pixels of 4 channels.
            return vreinterpretq_u8_u64(
                vzip1q_u64(vreinterpretq_u64_u8(a), vreinterpretq_u64_u8(b)));
        }
    }
    template <int kBytes>
    static Vec interleaveHigh(Vec a, Vec b) {
        if constexpr (kBytes == 1) {
            return vzip2q_u8(a, b);
        } else if constexpr (kBytes == 2) {
            return vreinterpretq_u8_u16(
                vzip2q_u16(vreinterpretq_u16_u8(a), vreinterpretq_u16_u8(b)));
        } else if constexpr (kBytes == 4) {
            return vreinterpretq_u8_u32(
                vzip2q_u32(vreinterpretq_u32_u8(a), vreinterpretq_u32_u8(b)));
        } else {
            return vreinterpretq_u8_u64(
                vzip2q_u64(vreinterpretq_u64_u8(a), vreinterpretq_u64_u8(b)));
        }
    }
};

// Reached through the 8-bit set's sixteenBit.
const RowKernels& neonKernels16() {
    static const RowKernels kernels = vectorKernels16<Isa>();
    return kernels;
}

}  // namespace

const RowKernels& neonKernels() {
    static const RowKernels kernels = vectorKernels<Isa>(&neonKernels16);
    return kernels;
}

}  // namespace scaling::detail
