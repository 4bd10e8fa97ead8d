// SPDX-License-Identifier: MIT
// The public entries for images with row strides and interleaved channels: the argument checks,
// then the plan and the band walk that planes use, with the images' strides.
#include "scaling/image.hpp"

#include <cstddef>
#include <cstdint>

#include "dispatch/variants.hpp"
#include "plan/band_walk.hpp"
#include "plan/scale_plan.hpp"

namespace scaling {

namespace {

// The bytes an image's rows cover, from the lowest address to one past the highest.
struct AddressRange {
    std::uintptr_t low;
    std::uintptr_t high;
};

// Whether the image is one the entries take, and if so the bytes its rows cover. The span is
// worked out without overflow: rows that would not fit the address space are refused. A stride
// must be a whole number of samples, so that every row is aligned as its samples are.
template <typename Sample>
bool describes(const Sample* samples, std::int32_t width, std::int32_t height,
               std::int32_t channels, std::ptrdiff_t stride, AddressRange& span) {
    if (samples == nullptr || width < 1 || height < 1 || channels < 1 || channels > kMaxChannels) {
        return false;
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(samples);
    // The bytes of a row (the name kept from 8-bit samples, where they are its samples).
    const std::uint64_t rowSamples =
        std::uint64_t(width) * std::uint64_t(channels) * std::uint64_t{sizeof(Sample)};
    // The magnitude, taken without negating (which overflows for the most negative stride).
    const std::uint64_t step =
        stride < 0 ? std::uint64_t(0) - std::uint64_t(stride) : std::uint64_t(stride);
    if (step < rowSamples || step % sizeof(Sample) != 0) {
        return false;
    }
    std::uint64_t reach = 0;  // from the first row's start to the last row's start
    if (__builtin_mul_overflow(step, std::uint64_t(height - 1), &reach) ||
        reach > std::uint64_t(PTRDIFF_MAX) - rowSamples) {
        return false;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    if (stride < 0) {
        span.low = start - reach;
        return start >= reach && !__builtin_add_overflow(start, rowSamples, &span.high);
    }
    span.low = start;
    return !__builtin_add_overflow(start, reach + rowSamples, &span.high);
}

bool overlap(const AddressRange& a, const AddressRange& b) {
    return a.low < b.high && b.low < a.high;
}

// Both images valid, of one channel count, in memory that does not overlap.
template <typename Sample>
bool validPair(const TargetImageOf<Sample>& target, const SourceImageOf<Sample>& source) {
    AddressRange targetSpan{};
    AddressRange sourceSpan{};
    return describes(target.data, target.width, target.height, target.channels, target.stride,
                     targetSpan) &&
           describes(source.data, source.width, source.height, source.channels, source.stride,
                     sourceSpan) &&
           target.channels == source.channels && !overlap(targetSpan, sourceSpan);
}

template <typename Sample>
void scaleImageOf(const TargetImageOf<Sample>& target, const SourceImageOf<Sample>& source,
                  float midpointFraction) {
    if (!validPair(target, source)) {
        return;
    }
    detail::scaleWith(detail::currentVariant().kernels(),
                      {source.width, source.height, target.width, target.height, source.channels,
                       std::int32_t{sizeof(Sample)}},
                      {reinterpret_cast<std::uint8_t*>(target.data), target.stride,
                       reinterpret_cast<const std::uint8_t*>(source.data), source.stride, 0},
                      midpointFraction);
}

template <typename Sample>
void scaleImageRowsOf(const ScalePlan* plan, const TargetImageOf<Sample>& band,
                      const SourceImageOf<Sample>& source, std::int32_t sourceFirstRow,
                      std::int32_t firstRow) {
    const SourceRows needed = detail::bandRowsFor(plan, firstRow, band.height, sourceFirstRow);
    if (needed.count == 0 || plan->sampleBytes != std::int32_t{sizeof(Sample)} ||
        !validPair(band, source) || band.width != plan->targetWidth ||
        source.width != plan->sourceWidth || band.channels != plan->channels ||
        std::int64_t{sourceFirstRow} + source.height < std::int64_t{needed.first} + needed.count) {
        return;
    }
    detail::walkBand(
        *plan,
        {reinterpret_cast<std::uint8_t*>(band.data), band.stride,
         reinterpret_cast<const std::uint8_t*>(source.data), source.stride, sourceFirstRow},
        firstRow, std::int64_t{firstRow} + band.height);
}

}  // namespace

void scaleImage(const TargetImage& target, const SourceImage& source, float midpointFraction) {
    scaleImageOf(target, source, midpointFraction);
}

void scaleImage(const TargetImage16& target, const SourceImage16& source, float midpointFraction) {
    scaleImageOf(target, source, midpointFraction);
}

void scaleImageRows(const ScalePlan* plan, const TargetImage& band, const SourceImage& source,
                    std::int32_t sourceFirstRow, std::int32_t firstRow) {
    scaleImageRowsOf(plan, band, source, sourceFirstRow, firstRow);
}

void scaleImageRows(const ScalePlan* plan, const TargetImage16& band, const SourceImage16& source,
                    std::int32_t sourceFirstRow, std::int32_t firstRow) {
    scaleImageRowsOf(plan, band, source, sourceFirstRow, firstRow);
}

}  // namespace scaling
