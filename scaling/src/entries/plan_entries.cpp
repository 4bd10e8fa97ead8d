// SPDX-License-Identifier: MIT
// The public band entries (plan.hpp): a plan made for the current variant's kernels, and the band
// cutter front ends share.
#include <algorithm>
#include <memory>
#include <new>

#include "dispatch/variants.hpp"
#include "plan/band_walk.hpp"
#include "plan/scale_plan.hpp"
#include "scaling/image.hpp"
#include "scaling/plan.hpp"

namespace scaling {

ScalePlan* makeScalePlan(std::int32_t sourceWidth, std::int32_t sourceHeight,
                         std::int32_t targetWidth, std::int32_t targetHeight,
                         float midpointFraction) {
    return makeImagePlan(sourceWidth, sourceHeight, targetWidth, targetHeight, 1, midpointFraction);
}

ScalePlan* makeImagePlan(std::int32_t sourceWidth, std::int32_t sourceHeight,
                         std::int32_t targetWidth, std::int32_t targetHeight, std::int32_t channels,
                         float midpointFraction) {
    return makeImagePlan(sourceWidth, sourceHeight, targetWidth, targetHeight, channels,
                         midpointFraction, 1);
}

ScalePlan* makeImagePlan(std::int32_t sourceWidth, std::int32_t sourceHeight,
                         std::int32_t targetWidth, std::int32_t targetHeight, std::int32_t channels,
                         float midpointFraction, std::int32_t sampleBytes) {
    if (!detail::sizesValid(sourceWidth, sourceHeight, targetWidth, targetHeight) || channels < 1 ||
        channels > kMaxChannels || (sampleBytes != 1 && sampleBytes != 2)) {
        return nullptr;
    }
    const detail::ImageSizes sizes{sourceWidth,  sourceHeight, targetWidth,
                                   targetHeight, channels,     sampleBytes};
    std::unique_ptr<ScalePlan> plan(new (std::nothrow) ScalePlan);
    if (!plan ||
        !detail::preparePlan(*plan, detail::currentVariant().kernels(), sizes, midpointFraction)) {
        return nullptr;
    }
    return plan.release();
}

void releaseScalePlan(ScalePlan* plan) {
    delete plan;
}

std::int32_t bandCountFor(std::int32_t rows, std::int32_t maxRows) {
    if (rows < 1 || maxRows < 1) {
        return 0;
    }
    return static_cast<std::int32_t>((std::int64_t{rows} + maxRows - 1) / maxRows);
}

TargetRows targetBand(std::int32_t rows, std::int32_t bandCount, std::int32_t index) {
    const std::int64_t bands = std::min(bandCount, rows);
    if (rows < 1 || bands < 1 || index < 0 || index >= bands) {
        return {0, 0};
    }
    const std::int64_t first = rows * std::int64_t{index} / bands;
    const std::int64_t next = rows * (std::int64_t{index} + 1) / bands;
    return {static_cast<std::int32_t>(first), static_cast<std::int32_t>(next - first)};
}

SourceRows sourceRowsFor(const ScalePlan* plan, std::int32_t firstRow, std::int32_t rowCount) {
    return detail::rowsFor(plan, firstRow, rowCount);
}

namespace {

template <typename Sample>
void scalePlaneRowsOf(const ScalePlan* plan, Sample* target, const Sample* source,
                      std::int32_t sourceFirstRow, std::int32_t firstRow, std::int32_t rowCount) {
    if (detail::bandRowsFor(plan, firstRow, rowCount, sourceFirstRow).count == 0 ||
        target == nullptr || source == nullptr ||
        plan->sampleBytes != std::int32_t{sizeof(Sample)}) {
        return;
    }
    detail::walkBand(
        *plan,
        {reinterpret_cast<std::uint8_t*>(target), plan->targetRowBytes(),
         reinterpret_cast<const std::uint8_t*>(source), plan->sourceRowBytes(), sourceFirstRow},
        firstRow, std::int64_t{firstRow} + rowCount);
}

}  // namespace

void scalePlaneRows(const ScalePlan* plan, std::uint8_t* target, const std::uint8_t* source,
                    std::int32_t sourceFirstRow, std::int32_t firstRow, std::int32_t rowCount) {
    scalePlaneRowsOf(plan, target, source, sourceFirstRow, firstRow, rowCount);
}

void scalePlaneRows(const ScalePlan* plan, std::uint16_t* target, const std::uint16_t* source,
                    std::int32_t sourceFirstRow, std::int32_t firstRow, std::int32_t rowCount) {
    scalePlaneRowsOf(plan, target, source, sourceFirstRow, firstRow, rowCount);
}

}  // namespace scaling
