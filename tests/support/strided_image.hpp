// SPDX-License-Identifier: MIT
// Images with row strides and interleaved channels as the tests hold them: rows flush against an
// inaccessible page (after the last byte of the last row, or before the first byte of the first),
// padding bytes filled with a sentinel, and each channel taken out as a gap-free plane.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>

#include "guarded_buffer.hpp"
#include "samples.hpp"
#include "scaling/image.hpp"

namespace testsupport {

class StridedImage {
  public:
    static constexpr std::uint8_t kPadding = 0x5A;

    // padding: bytes between a row's last pixel and the next row; bottomUp: a negative stride,
    // the top row last in memory.
    StridedImage(std::int32_t width, std::int32_t height, std::int32_t channels,
                 std::int64_t padding, bool bottomUp, Guard guard)
        : width_(width),
          height_(height),
          channels_(channels),
          pitch_(std::int64_t{width} * channels + padding),
          bottomUp_(bottomUp),
          buffer_(static_cast<std::size_t>(pitch_ * (height - 1) + std::int64_t{width} * channels),
                  guard) {
        for (std::size_t i = 0; i < buffer_.size(); ++i) {
            buffer_[i] = kPadding;
        }
    }

    std::int64_t stride() const { return bottomUp_ ? -pitch_ : pitch_; }
    std::uint8_t* top() {
        return buffer_.data() + (bottomUp_ ? pitch_ * (height_ - 1) : std::int64_t{0});
    }
    std::uint8_t* row(std::int32_t r) { return top() + r * stride(); }
    std::uint8_t& at(std::int32_t x, std::int32_t y, std::int32_t c) {
        return row(y)[std::int64_t{x} * channels_ + c];
    }

    void fillPixels(std::mt19937& rng) {
        for (std::int32_t y = 0; y < height_; ++y) {
            fillRandom(rng, row(y), static_cast<std::size_t>(width_) * channels_);
        }
    }

    // Channel c as a gap-free plane.
    Samples plane(std::int32_t c) {
        Samples out;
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
        const std::int64_t rowSamples = std::int64_t{width_} * channels_;
        for (std::int64_t i = 0; i < static_cast<std::int64_t>(buffer_.size()); ++i) {
            if (i % pitch_ >= rowSamples && buffer_[static_cast<std::size_t>(i)] != kPadding) {
                return false;
            }
        }
        return true;
    }

    scaling::SourceImage source() {
        return {top(), width_, height_, channels_, static_cast<std::ptrdiff_t>(stride())};
    }
    scaling::TargetImage target() {
        return {top(), width_, height_, channels_, static_cast<std::ptrdiff_t>(stride())};
    }

  private:
    std::int32_t width_;
    std::int32_t height_;
    std::int32_t channels_;
    std::int64_t pitch_;
    bool bottomUp_;
    GuardedBuffer buffer_;
};

}  // namespace testsupport
