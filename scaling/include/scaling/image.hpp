// SPDX-License-Identifier: MIT
// Images as they lie in memory: rows any distance apart, and 1 to 4 interleaved channels per pixel
// (grey, a chroma pair, RGB, RGBA ...) of unsigned 8-bit or 16-bit samples, scaled in one pass
// with no copy.
//
// An image is the address of its top row's first sample, a width and a height in pixels, a
// channel count and a row stride in bytes: row r starts at the byte (char*)data + r * stride, and
// its pixel x at sample x * channels of that row. The stride's magnitude is at least
// width * channels * sizeof(sample); the bytes past a row's last pixel (its padding) belong to the
// caller. A negative stride describes rows stored bottom-up: data is then the top row, the last
// in memory.
//
// Samples: SourceImage and TargetImage hold 8-bit samples, SourceImage16 and TargetImage16 16-bit
// ones (0..65535, in the processor's own byte order), one struct template for both; every
// function below takes either width, the same on both. A 16-bit image's stride is a whole number
// of samples (even), and its data aligned as a std::uint16_t is.
//
// Contract: channel c of the target is exactly what scalePlane (scaling.hpp) makes of channel c
// of the source taken on its own as a gap-free plane of samples of its width, with the same
// midpointFraction: the same stepping, the same blends ((a + b) >> 1, truncated, at either
// width), sample for sample, on every processor.
// - Only the source's pixels are read: never its padding, never a byte outside its rows.
// - Only the target's pixels are written: its padding and every byte around it keep their values.
// - Arguments that do not describe two valid images of the same channel count write nothing and
//   read nothing: a null data pointer, a size below 1, a channel count outside 1..4, a stride
//   whose magnitude is below a row's bytes or (16-bit) is odd, rows that do not fit the address
//   space, a plan made for samples of the other width (scaleImageRows), or a
//   source and a target whose memory overlaps (each taken from the lowest byte of its rows to the
//   highest).
// - Sizes are signed 32-bit, strides and every offset 64-bit.
// - scaleImage takes memory where that is faster but needs none: when none can be had, the whole
//   target is still written. It keeps no state and may be called from several threads at once
//   on distinct targets.
//
// Band by band (plan.hpp): makeImagePlan plans once for the sizes and the channel count;
// sourceRowsFor names the source rows a band of target rows needs; scaleImageRows makes the band
// from those rows; releaseScalePlan frees the plan. Bands take no memory, and any number of
// threads may make bands of one plan at once, each into its own target rows.
//
// Speed: images of either width go through the processor's vector kernels where it has them.
//
// C++11, plain functions and plain data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scaling/plan.hpp"

namespace scaling {

// The most channels a pixel may have.
const std::int32_t kMaxChannels = 4;

// Sample: std::uint8_t or std::uint16_t.
template <typename Sample>
struct SourceImageOf {
    const Sample* data;     // the top row's first sample
    std::int32_t width;     // pixels per row
    std::int32_t height;    // rows
    std::int32_t channels;  // samples per pixel, 1..kMaxChannels
    std::ptrdiff_t stride;  // bytes from one row's start to the next row's; negative: bottom-up
};

template <typename Sample>
struct TargetImageOf {
    Sample* data;
    std::int32_t width;
    std::int32_t height;
    std::int32_t channels;
    std::ptrdiff_t stride;
};

typedef SourceImageOf<std::uint8_t> SourceImage;
typedef TargetImageOf<std::uint8_t> TargetImage;
typedef SourceImageOf<std::uint16_t> SourceImage16;
typedef TargetImageOf<std::uint16_t> TargetImage16;

// Scales source into target, whose width and height are the target size; both have the same
// channel count and sample width.
void scaleImage(const TargetImage& target, const SourceImage& source, float midpointFraction);
void scaleImage(const TargetImage16& target, const SourceImage16& source, float midpointFraction);

// A plan for sourceWidth x sourceHeight images of `channels` channels of 8-bit samples
// (sampleBytes 1, the form without it) or 16-bit ones (sampleBytes 2) scaled to targetWidth x
// targetHeight. Null when a size is below 1, channels is outside 1..kMaxChannels, sampleBytes is
// neither 1 nor 2, or memory cannot be had. sourceRowsFor (plan.hpp) takes it as it takes any
// plan; scalePlaneRows takes it with gap-free rows of width * channels samples of its width.
ScalePlan* makeImagePlan(std::int32_t sourceWidth, std::int32_t sourceHeight,
                         std::int32_t targetWidth, std::int32_t targetHeight, std::int32_t channels,
                         float midpointFraction);
ScalePlan* makeImagePlan(std::int32_t sourceWidth, std::int32_t sourceHeight,
                         std::int32_t targetWidth, std::int32_t targetHeight, std::int32_t channels,
                         float midpointFraction, std::int32_t sampleBytes);

// Writes target rows firstRow .. firstRow + band.height - 1 of what scaleImage makes into band:
// band.data is target row firstRow, band.width the plan's target width. source.data is source
// row sourceFirstRow, and source.height rows from there are held, source.width wide; they must
// include every row sourceRowsFor(plan, firstRow, band.height) names. Both images have the
// plan's channel count and sample width. Anything else (rows sourceRowsFor refuses, rows not
// held, a mismatched width, channel count or sample width, or any image scaleImage would refuse)
// writes nothing and reads nothing.
void scaleImageRows(const ScalePlan* plan, const TargetImage& band, const SourceImage& source,
                    std::int32_t sourceFirstRow, std::int32_t firstRow);
void scaleImageRows(const ScalePlan* plan, const TargetImage16& band, const SourceImage16& source,
                    std::int32_t sourceFirstRow, std::int32_t firstRow);

}  // namespace scaling
