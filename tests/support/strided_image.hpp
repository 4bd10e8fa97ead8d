// SPDX-License-Identifier: MIT
// Images with row strides and interleaved channels as the tests hold them: rows flush against an
// inaccessible page (after the last byte of the last row, or before the first byte of the first),
// padding bytes filled with a sentinel, and each channel taken out as a gap-free plane. Samples
// of 8 bits (StridedImage) or 16 (StridedImage16).
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "guarded_buffer.hpp"
#include "samples.hpp"
#include "scaling/image.hpp"

namespace testsupport {

template <typename Sample>
class StridedImageOf {
  public:
    static constexpr std::uint8_t kPadding = 0x5A;

    // padding: samples between a row's last pixel and the next row; bottomUp: a negative stride,
    // the top row last in memory.
    StridedImageOf(std::int32_t width, std::int32_t height, std::int32_t channels,
                   std::int64_t padding, bool bottomUp, Guard guard)
        : width_(width),
          height_(height),
          channels_(channels),
          pitch_((std::int64_t{width} * channels + padding) * kSampleBytes),
          bottomUp_(bottomUp),
          buffer_(static_cast<std::size_t>(pitch_ * (height - 1) + rowBytes()), guard) {
        for (std::size_t i = 0; i < buffer_.size(); ++i) {
            buffer_[i] = kPadding;
        }
    }

    // In bytes.
    std::int64_t stride() const { return bottomUp_ ? -pitch_ : pitch_; }
    std::int64_t rowBytes() const { return std::int64_t{width_} * channels_ * kSampleBytes; }
    Sample* top() { return rowInMemory(bottomUp_ ? height_ - 1 : 0); }
    Sample* row(std::int32_t r) { return rowInMemory(bottomUp_ ? height_ - 1 - r : r); }
    Sample& at(std::int32_t x, std::int32_t y, std::int32_t c) {
        return row(y)[std::int64_t{x} * channels_ + c];
    }

    void fillPixels(std::mt19937& rng) {
        for (std::int32_t y = 0; y < height_; ++y) {
            fillRandom(rng, row(y), static_cast<std::size_t>(width_) * channels_);
        }
    }

    // Channel c as a gap-free plane.
    std::vector<Sample> plane(std::int32_t c) {
        std::vector<Sample> out;
        out.reserve(static_cast<std::size_t>(width_) * height_);
        for (std::int32_t y = 0; y < height_; ++y) {
            for (std::int32_t x = 0; x < width_; ++x) {
                out.push_back(at(x, y, c));
            }
        }
        return out;
    }

    // Whether every padding byte still holds the sentinel.
    bool paddingIntact() {
        for (std::int64_t i = 0; i < static_cast<std::int64_t>(buffer_.size()); ++i) {
            if (i % pitch_ >= rowBytes() && buffer_[static_cast<std::size_t>(i)] != kPadding) {
                return false;
            }
        }
        return true;
    }

    scaling::SourceImageOf<Sample> source() {
        return {top(), width_, height_, channels_, static_cast<std::ptrdiff_t>(stride())};
    }
    scaling::TargetImageOf<Sample> target() {
        return {top(), width_, height_, channels_, static_cast<std::ptrdiff_t>(stride())};
    }

  private:
    static constexpr std::int64_t kSampleBytes = sizeof(Sample);

    // Row r in memory order (the first in the buffer is 0); the pitch is whole samples, so each
    // row is aligned as its samples are.
    Sample* rowInMemory(std::int64_t r) {
        return reinterpret_cast<Sample*>(buffer_.data() + r * pitch_);
    }

    std::int32_t width_;
    std::int32_t height_;
    std::int32_t channels_;
    std::int64_t pitch_;
    bool bottomUp_;
    GuardedBuffer buffer_;
};

using StridedImage = StridedImageOf<std::uint8_t>;
using StridedImage16 = StridedImageOf<std::uint16_t>;

}  // namespace testsupport
