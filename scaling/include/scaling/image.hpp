// SPDX-License-Identifier: MIT
// Images as they lie in memory: rows any distance apart, and 1 to 4 interleaved 8-bit channels
// per pixel (grey, a chroma pair, RGB, RGBA ...), scaled in one pass with no copy.
//
// An image is the address of its top row's first byte, a width and a height in pixels, a channel
// count and a row stride in bytes: row r starts at data + r * stride, and its pixel x at
// data + r * stride + x * channels. The stride's magnitude is at least width * channels; the
// bytes past a row's last pixel (its padding) belong to the caller. A negative stride describes
// rows stored bottom-up: data is then the top row, the last in memory.
//
// Contract: channel c of the target is exactly what scalePlane (scaling.hpp) makes of channel c
// of the source taken on its own as a gap-free plane, with the same midpointFraction: the same
// stepping, the same blends, byte for byte, on every processor.
// - Only the source's pixels are read: never its padding, never a byte outside its rows.
// - Only the target's pixels are written: its padding and every byte around it keep their values.
// - Arguments that do not describe two valid images of the same channel count write nothing and
//   read nothing: a null data pointer, a size below 1, a channel count outside 1..4, a stride
//   whose magnitude is below width * channels, rows that do not fit the address space, or a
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
// C++11, plain functions and plain data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scaling/plan.hpp"

namespace scaling {

// The most channels a pixel may have.
const std::int32_t kMaxChannels = 4;

struct SourceImage {
    const std::uint8_t* data;  // the top row's first byte
    std::int32_t width;        // pixels per row
    std::int32_t height;       // rows
    std::int32_t channels;     // bytes per pixel, 1..kMaxChannels
    std::ptrdiff_t stride;     // bytes from one row's start to the next row's; negative: bottom-up
};

struct TargetImage {
    std::uint8_t* data;
    std::int32_t width;
    std::int32_t height;
    std::int32_t channels;
    std::ptrdiff_t stride;
};

// Scales source into target, whose width and height are the target size; both have the same
// channel count.
void scaleImage(const TargetImage& target, const SourceImage& source, float midpointFraction);

// A plan for sourceWidth x sourceHeight images of `channels` channels scaled to targetWidth x
// targetHeight. Null when a size is below 1, channels is outside 1..kMaxChannels or memory cannot
// be had. sourceRowsFor (plan.hpp) takes it as it takes any plan; scalePlaneRows takes it with
// gap-free rows of width * channels bytes.
ScalePlan* makeImagePlan(std::int32_t sourceWidth, std::int32_t sourceHeight,
                         std::int32_t targetWidth, std::int32_t targetHeight, std::int32_t channels,
                         float midpointFraction);

// Writes target rows firstRow .. firstRow + band.height - 1 of what scaleImage makes into band:
// band.data is target row firstRow, band.width the plan's target width. source.data is source
// row sourceFirstRow, and source.height rows from there are held, source.width wide; they must
// include every row sourceRowsFor(plan, firstRow, band.height) names. Both images have the
// plan's channel count. Anything else (rows sourceRowsFor refuses, rows not held, a mismatched
// width or channel count, or any image scaleImage would refuse) writes nothing and reads nothing.
void scaleImageRows(const ScalePlan* plan, const TargetImage& band, const SourceImage& source,
                    std::int32_t sourceFirstRow, std::int32_t firstRow);

}  // namespace scaling
