// SPDX-License-Identifier: MIT
// Integer Bresenham-style scalers for planes of 8-bit samples, and of 16-bit ones (0..65535, in
// the processor's own byte order) through the overloads on std::uint16_t: the same stepping and
// the same blends at either width.
//
// Layout: a plane is width x height unsigned samples stored row after row with no gap,
// so row r starts at sample r * width. Lengths and sizes are signed 32-bit; every offset into a
// plane is computed in 64 bits, so planes of more than 2^31 samples work.
//
// Stepping: target sample t (along a row, or target row t down a plane) comes from source
// position floor(t * sourceLength / targetLength). Its error term is
// (t * sourceLength) mod targetLength; when that is at least
// midpoint = trunc(targetLength * midpointFraction), the sample (or row) is blended with its
// right-hand neighbour (or the row below) by averageSamples. On an enlargement the last
// targetLength / (2 * sourceLength) + 1 samples (or rows) repeat the last source sample (or the
// last source row, resampled across and never blended). A midpointFraction of 0.5 is the
// intended use; with it every neighbour read lies inside the source.
//
// Guarantees for every argument value:
// - A size below 1 (or a null pointer) writes nothing and reads nothing.
// - Exactly the target samples are written; only source samples are read.
// - A midpointFraction below 0.5 (or negative, or -inf) blends earlier; where that would pair the
//   last source sample (or row) with one past the end, the neighbour is taken to be the last
//   sample (or row) itself. +inf and NaN never blend. No fraction reads outside the source.
// - No state is kept between calls; the functions are safe to call from several threads at once
//   on distinct targets.
//
// Addresses: each entry has a form per sample width under one name, so its address is taken with
// its type named, as in void (*line)(std::uint8_t*, const std::uint8_t*, std::int32_t,
// std::int32_t, float) = &scaling::scaleLine; a bare &scaling::scaleLine, as auto, std::thread or
// std::bind would take it, names no one function.
#pragma once

#include <cstdint>
#include <type_traits>

namespace scaling {

// The intended midpointFraction: a sample (or row) blends once its error term reaches half the
// target length.
constexpr float kIntendedMidpoint = 0.5f;

// (a + b) >> 1 on the values 0..255, or 0..65535: the truncated mean.
std::uint8_t averageSamples(std::uint8_t a, std::uint8_t b);
std::uint16_t averageSamples(std::uint16_t a, std::uint16_t b);

// Any other pair of arguments that convert to std::uint8_t (an int, a mix of the two widths)
// takes the 8-bit form, each converted to std::uint8_t, as such calls did before the 16-bit form
// came: code written for 8 bits keeps compiling and meaning what it did. A 16-bit mean takes two
// std::uint16_t.
template <typename A, typename B>
inline typename std::enable_if<std::is_convertible<A, std::uint8_t>::value &&
                                   std::is_convertible<B, std::uint8_t>::value,
                               std::uint8_t>::type
averageSamples(A a, B b) {
    return averageSamples(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b));
}

// Resamples source[0 .. sourceLength-1] into target[0 .. targetLength-1].
void scaleLine(std::uint8_t* target, const std::uint8_t* source, std::int32_t sourceLength,
               std::int32_t targetLength, float midpointFraction);
// The same of 16-bit samples: target[t] is sample t of what scalePlane's 16-bit form makes of the
// line as a sourceLength x 1 plane scaled to targetLength x 1, the same stepping and blends.
// Neither form takes memory.
void scaleLine(std::uint16_t* target, const std::uint16_t* source, std::int32_t sourceLength,
               std::int32_t targetLength, float midpointFraction);

// Resamples a sourceWidth x sourceHeight plane into a targetWidth x targetHeight plane: rows are
// resampled across as by scaleLine, and chosen down the plane with the same stepping, a row being
// blended sample by sample with the (resampled) row below once its error term reaches the midpoint.
// So a target row equals the one before it when both come from the same source row and both blend
// or neither does. Source and target must not overlap. scalePlaneRows (plan.hpp) makes the same
// rows band by band. It takes memory where that is faster but needs none: when none can be had,
// the whole target is still written.
void scalePlane(std::uint8_t* target, const std::uint8_t* source, std::int32_t sourceWidth,
                std::int32_t sourceHeight, std::int32_t targetWidth, std::int32_t targetHeight,
                float midpointFraction);
// The same of 16-bit samples.
void scalePlane(std::uint16_t* target, const std::uint16_t* source, std::int32_t sourceWidth,
                std::int32_t sourceHeight, std::int32_t targetWidth, std::int32_t targetHeight,
                float midpointFraction);

// Whether the step from sourceLength to targetLength samples (or rows) is whole at this midpoint:
// k, 2 or more, when sourceLength is k * targetLength and no target sample blends (its error term,
// always 0, stays below the midpoint, which then is at least 1), so that target sample t is source
// sample k * t, exactly, and target row t is source row k * t resampled across. 0 for any other
// step and for a length below 1. At kIntendedMidpoint: a whole multiple onto at least 2 samples.
std::int32_t wholeStepOf(std::int32_t sourceLength, std::int32_t targetLength,
                         float midpointFraction);

}  // namespace scaling
