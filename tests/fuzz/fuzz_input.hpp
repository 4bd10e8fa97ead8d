// SPDX-License-Identifier: MIT
// Decoding of fuzz inputs. Each input is a fixed little-endian header followed by sample bytes, so
// seeds can be written by hand and a crash file read in a hex dump.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "support/plane_sizes.hpp"

namespace fuzzsupport {

// The byte after the fraction picks the pointers: these two values pass a null source or a null
// target, any other value real buffers (so most inputs scale something).
constexpr unsigned kNullSource = 1;
constexpr unsigned kNullTarget = 2;

class InputReader {
  public:
    InputReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // Header fields; bytes past the end of the input read as 0.
    std::uint8_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::uint16_t u16() {
        const unsigned low = u8();
        return static_cast<std::uint16_t>(low | (unsigned{u8()} << 8));
    }
    std::uint32_t u32() {
        const std::uint32_t low = u16();
        return low | (std::uint32_t{u16()} << 16);
    }
    float fraction() { return std::bit_cast<float>(u32()); }

    // Fills `count` bytes with those after the header, repeated as often as needed; with no such
    // bytes they count up, so the row still varies. 16-bit samples take two each.
    void fillSamples(std::uint8_t* out, std::size_t count) const {
        const std::size_t available = pos_ < size_ ? size_ - pos_ : 0;
        for (std::size_t i = 0; i < count; ++i) {
            out[i] = available > 0 ? data_[pos_ + i % available] : static_cast<std::uint8_t>(i);
        }
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// The byte after the header's last field: bit 0 set scales 16-bit samples (their bytes taken
// from the input in the machine's order), clear 8-bit ones.
inline bool sixteenBit(InputReader& input) {
    return (input.u8() & 1) != 0;
}

// Maps 16 raw bits to a length. The top two bits pick a range, so small lengths, where most edge
// cases live, come up as often as large ones: 0..63, 0..1023, 0..largeMax, and lengths below 1
// (0 down to -4095, -1, INT32_MIN and values just above it).
inline std::int32_t decodeLength(std::uint16_t raw, std::int32_t largeMax) {
    const std::int32_t value = raw & 0x3fff;
    switch (raw >> 14) {
        case 0:
            return value & 63;
        case 1:
            return value & 1023;
        case 2:
            return value % (largeMax + 1);
        default:
            break;
    }
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    switch (value & 3) {
        case 0:
            return -(value >> 2);
        case 1:
            return -1;
        case 2:
            return kMin;
        default:
            return kMin + (value >> 2);
    }
}

// The four sizes of a scale, in the order source width, source height, target width, target
// height, each by decodeLength.
inline testsupport::PlaneSizes decodeSizes(InputReader& input, std::int32_t largeMax) {
    testsupport::PlaneSizes s{};
    s.sourceWidth = decodeLength(input.u16(), largeMax);
    s.sourceHeight = decodeLength(input.u16(), largeMax);
    s.targetWidth = decodeLength(input.u16(), largeMax);
    s.targetHeight = decodeLength(input.u16(), largeMax);
    return s;
}

}  // namespace fuzzsupport
