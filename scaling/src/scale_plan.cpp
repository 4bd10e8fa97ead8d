// SPDX-License-Identifier: MIT
#include "scale_plan.hpp"

#include <algorithm>
#include <new>

#include "band_walk.hpp"
#include "row_kernels.hpp"
#include "small_plane.hpp"
#include "variants.hpp"

namespace scaling {

namespace detail {

namespace {

// What a plan takes from its sizes alone, whatever its kernels: the stepping down and across.
void setSizes(ScalePlan& plan, std::int32_t sourceWidth, std::int32_t sourceHeight,
              std::int32_t targetWidth, std::int32_t targetHeight, float midpointFraction) {
    plan.sourceWidth = sourceWidth;
    plan.sourceHeight = sourceHeight;
    plan.targetWidth = targetWidth;
    plan.targetHeight = targetHeight;
    plan.rowStepping = steppingOf(sourceHeight, targetHeight, midpointFraction);
    plan.copiesRows = copiesLine(plan.rowStepping, sourceHeight, targetHeight);
    plan.map.step = steppingOf(sourceWidth, targetWidth, midpointFraction);
    plan.map.sourceLength = sourceWidth;
    plan.map.length = targetWidth;
    plan.copiesColumns = copiesLine(plan.map.step, sourceWidth, targetWidth);
}

// Fills the plan's column map for the kernels that fit its widths (kernelsFor), in one block of
// memory holding only what they read: offsets and blends, and for the vector ones the blocks and
// their masks. Offsets and blocks (4-byte fields) first, keeping their alignment. False when the
// memory cannot be had.
bool mapColumns(ScalePlan& plan, const RowKernels& fitting) {
    ColumnMap& map = plan.map;
    const std::int64_t targetWidth = plan.targetWidth;
    map.shape = fitting.shape;
    map.usesMasks = fitting.usesMasks;
    const std::int64_t padded = paddedLengthFor(targetWidth, map.shape);
    const std::int64_t offsetBytes = padded * std::int64_t{sizeof(std::uint32_t)};
    const std::int64_t blockBytes =
        map.usesMasks ? blockCountFor(targetWidth, map.shape) * std::int64_t{sizeof(ShuffleBlock)}
                      : 0;
    const std::int64_t maskBytes = map.usesMasks ? maskBytesFor(targetWidth, map.shape) : 0;
    const std::int64_t size = offsetBytes + blockBytes + padded + maskBytes;
    plan.storage.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size)]);
    if (!plan.storage) {
        return false;
    }
    std::uint8_t* bytes = plan.storage.get();
    map.offset = reinterpret_cast<std::uint32_t*>(bytes);
    map.blocks = map.usesMasks ? reinterpret_cast<ShuffleBlock*>(bytes + offsetBytes) : nullptr;
    map.blend = bytes + offsetBytes + blockBytes;
    map.masks = map.usesMasks ? map.blend + padded : nullptr;
    const Stepping columns = map.step;
    Walk walk;
    fillColumnMap(map, columns, plan.sourceWidth, targetWidth, walk);
    findPeriod(map, targetWidth);
    plan.kernels = &fitting;
    return true;
}

// The one check of a band's arguments: the source rows it needs, or {0, 0} when it is refused.
SourceRows rowsFor(const ScalePlan* plan, std::int32_t firstRow, std::int32_t rowCount) {
    if (plan == nullptr || firstRow < 0 || rowCount < 1 ||
        rowCount > plan->targetHeight - firstRow) {
        return {0, 0};
    }
    const std::int64_t first = walkAt(*plan, firstRow).s;
    const std::int64_t last = std::min<std::int64_t>(
        walkAt(*plan, std::int64_t{firstRow} + rowCount - 1).s + 1, plan->sourceHeight - 1);
    return {static_cast<std::int32_t>(first), static_cast<std::int32_t>(last - first + 1)};
}

}  // namespace

bool preparePlan(ScalePlan& plan, const RowKernels& kernels, std::int32_t sourceWidth,
                 std::int32_t sourceHeight, std::int32_t targetWidth, std::int32_t targetHeight,
                 float midpointFraction) {
    setSizes(plan, sourceWidth, sourceHeight, targetWidth, targetHeight, midpointFraction);
    plan.kernels = &kernels;
    plan.decimation = 0;
    plan.doublesColumns = false;
    const Stepping& columns = plan.map.step;
    if (plan.copiesColumns || kernels.walksAcross) {
        return true;  // no column map: rows are copied across, or walked
    }
    if (kernels.decimate != nullptr && decimates(columns)) {
        plan.decimation = columns.intPart;
        return true;
    }
    if (kernels.doubleRow != nullptr && doubles(columns, sourceWidth, targetWidth)) {
        plan.doublesColumns = true;
        return true;
    }
    return mapColumns(plan, kernelsFor(kernels, sourceWidth, targetWidth));
}

void scalePlaneWith(const RowKernels& kernels, std::uint8_t* target, const std::uint8_t* source,
                    std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t targetWidth,
                    std::int32_t targetHeight, float midpointFraction) {
    if (target == nullptr || source == nullptr ||
        !sizesValid(sourceWidth, sourceHeight, targetWidth, targetHeight)) {
        return;
    }
    // A target of at most 64 samples wide and 1024 in all is made faster in closed form than
    // through a plan; the plain variant's walking kernels keep the band walk, against which the
    // others are tested.
    if (!kernels.walksAcross && isSmallTarget(targetWidth, targetHeight)) {
        scaleSmallPlane(target, source, sourceWidth, sourceHeight, targetWidth, targetHeight,
                        midpointFraction);
        return;
    }
    ScalePlan plan;
    if (!preparePlan(plan, kernels, sourceWidth, sourceHeight, targetWidth, targetHeight,
                     midpointFraction)) {
        preparePlan(plan, walkingKernels(), sourceWidth, sourceHeight, targetWidth, targetHeight,
                    midpointFraction);
    }
    scaleBand(plan, target, source, 0, 0, targetHeight);
}

}  // namespace detail

ScalePlan* makeScalePlan(std::int32_t sourceWidth, std::int32_t sourceHeight,
                         std::int32_t targetWidth, std::int32_t targetHeight,
                         float midpointFraction) {
    if (!detail::sizesValid(sourceWidth, sourceHeight, targetWidth, targetHeight)) {
        return nullptr;
    }
    std::unique_ptr<ScalePlan> plan(new (std::nothrow) ScalePlan);
    if (!plan || !detail::preparePlan(*plan, *detail::currentVariant().kernels, sourceWidth,
                                      sourceHeight, targetWidth, targetHeight, midpointFraction)) {
        return nullptr;
    }
    return plan.release();
}

void releaseScalePlan(ScalePlan* plan) {
    delete plan;
}

SourceRows sourceRowsFor(const ScalePlan* plan, std::int32_t firstRow, std::int32_t rowCount) {
    return detail::rowsFor(plan, firstRow, rowCount);
}

void scalePlaneRows(const ScalePlan* plan, std::uint8_t* target, const std::uint8_t* source,
                    std::int32_t sourceFirstRow, std::int32_t firstRow, std::int32_t rowCount) {
    const SourceRows needed = detail::rowsFor(plan, firstRow, rowCount);
    if (needed.count == 0 || target == nullptr || source == nullptr || sourceFirstRow < 0 ||
        sourceFirstRow > needed.first) {
        return;
    }
    detail::scaleBand(*plan, target, source, sourceFirstRow, firstRow,
                      std::int64_t{firstRow} + rowCount);
}

}  // namespace scaling
