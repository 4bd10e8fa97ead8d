// SPDX-License-Identifier: MIT
#include "plan/scale_plan.hpp"

#include <algorithm>
#include <new>

#include "kernels/row_kernels.hpp"
#include "map/pixel_map.hpp"
#include "plan/band_walk.hpp"
#include "plan/cache_reach.hpp"
#include "plan/small_image.hpp"
#include "plan/small_plane.hpp"

namespace scaling {

namespace detail {

namespace {

// What a plan takes from its sizes alone, whatever its kernels: the stepping down and across.
void setSizes(ScalePlan& plan, const ImageSizes& sizes, float midpointFraction) {
    plan.sourceWidth = sizes.sourceWidth;
    plan.sourceHeight = sizes.sourceHeight;
    plan.targetWidth = sizes.targetWidth;
    plan.targetHeight = sizes.targetHeight;
    plan.channels = sizes.channels;
    plan.sampleBytes = sizes.sampleBytes;
    plan.rowStepping = steppingOf(sizes.sourceHeight, sizes.targetHeight, midpointFraction);
    plan.map.stepping = steppingOf(sizes.sourceWidth, sizes.targetWidth, midpointFraction);
    plan.map.channels = sizes.channels;
    plan.map.sourceLength = plan.sourceRowSamples();
    plan.map.length = plan.targetRowSamples();
    // Measured where a row is reduced to a half or more: further reductions, whose blocks read
    // several windows, measured slower with it (AVX2 at 33 % of 3840 x 2160, 1.15-1.6x).
    plan.map.fetchesAhead = sizes.sourceWidth <= 2 * std::int64_t{sizes.targetWidth} &&
                            outgrowsCache(plan.sourceRowBytes() * sizes.sourceHeight +
                                          plan.targetRowBytes() * sizes.targetHeight);
    plan.streamsRows = outgrowsCache((std::int64_t{sizes.sourceHeight} + sizes.targetHeight) *
                                     plan.targetRowBytes());
}

// Fills the plan's column map for the kernels its rows go through, in one block of memory
// holding only what they read: offsets and blends, and for the vector ones the blocks and their
// masks. Offsets and blocks (4-byte fields) first, keeping their alignment. False when the memory
// cannot be had.
bool mapColumns(ScalePlan& plan) {
    ColumnMap& map = plan.map;
    const RowKernels& fitting = plan.kernels();
    // A set that maps bytes takes a map of the row's bytes, each a channel (RowKernels::mapsBytes).
    const std::int64_t unit = fitting.mapsBytes ? plan.sampleBytes : 1;
    map.channels = std::int64_t{plan.channels} * unit;
    map.length = plan.targetRowSamples() * unit;
    const std::int64_t targetSamples = map.length;
    map.shape = fitting.shape;
    // The gathering form reads offsets and blends alone; the pixel form its own blocks and one
    // index byte per pixel.
    const bool pixels = plan.strategy.across() == Across::pixelMap;
    map.usesMasks = fitting.usesMasks && plan.strategy.across() != Across::gather && !pixels;
    const std::int64_t padded = pixels ? pixelBlockCountFor(targetSamples) * kPixelBlockBytes
                                       : paddedLengthFor(targetSamples, map.shape);
    const std::int64_t offsetBytes = padded * std::int64_t{sizeof(std::uint32_t)};
    const std::int64_t blockCount = pixels          ? pixelBlockCountFor(targetSamples)
                                    : map.usesMasks ? blockCountFor(targetSamples, map.shape)
                                                    : 0;
    const std::int64_t blockBytes = blockCount * std::int64_t{sizeof(ShuffleBlock)};
    const std::int64_t maskBytes = pixels ? pixelIndexBytesFor(targetSamples, plan.channels)
                                   : map.usesMasks ? maskBytesFor(targetSamples, map.shape)
                                                   : 0;
    const std::int64_t size = offsetBytes + blockBytes + padded + maskBytes;
    plan.storage.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size)]);
    if (!plan.storage) {
        return false;
    }
    std::uint8_t* bytes = plan.storage.get();
    map.offset = reinterpret_cast<std::uint32_t*>(bytes);
    map.blocks = blockCount != 0 ? reinterpret_cast<ShuffleBlock*>(bytes + offsetBytes) : nullptr;
    map.blend = bytes + offsetBytes + blockBytes;
    map.masks = maskBytes != 0 ? map.blend + padded : nullptr;
    fillRowMap(map, map.stepping, plan.sourceWidth, plan.targetWidth,
               plan.strategy.across() == Across::periodicMap);
    if (pixels) {
        fillPixelMap(map);
    }
    return true;
}

}  // namespace

// The one check of a band's arguments: the source rows it needs, or {0, 0} when it is refused.
SourceRows rowsFor(const ScalePlan* plan, std::int32_t firstRow, std::int32_t rowCount) {
    if (plan == nullptr || firstRow < 0 || rowCount < 1 ||
        rowCount > plan->targetHeight - firstRow) {
        return {0, 0};
    }
    const std::int64_t first = walkAt(*plan, firstRow).s;
    // The rows from the first row's source to the last's, and the row below that only if the last
    // blends: an earlier row reads the row below its own only where it blends, and then, its
    // source row being the last's or above it, so does the last (the error term only grows while
    // the source row stays). A point sampler's bands (a far reduction) then read half the rows.
    const std::int64_t lastRow = std::int64_t{firstRow} + rowCount - 1;
    const Walk lastWalk = walkAt(*plan, lastRow);
    const bool lastBlends = lastRow < plan->rowStepping.count &&
                            blends(plan->rowStepping, lastWalk, plan->sourceHeight);
    const std::int64_t last = lastWalk.s + (lastBlends ? 1 : 0);
    return {static_cast<std::int32_t>(first), static_cast<std::int32_t>(last - first + 1)};
}

SourceRows bandRowsFor(const ScalePlan* plan, std::int32_t firstRow, std::int32_t rowCount,
                       std::int32_t sourceFirstRow) {
    const SourceRows needed = rowsFor(plan, firstRow, rowCount);
    if (needed.count == 0 || sourceFirstRow < 0 || sourceFirstRow > needed.first) {
        return {0, 0};
    }
    return needed;
}

bool preparePlan(ScalePlan& plan, const RowKernels& kernels, const ImageSizes& sizes,
                 float midpointFraction) {
    setSizes(plan, sizes, midpointFraction);
    plan.strategy = strategyOf(kernels, sizes, plan.map.stepping, plan.rowStepping, Entry::plan);
    switch (plan.strategy.across()) {
        case Across::map:
        case Across::periodicMap:
        case Across::perSample:
        case Across::gather:
        case Across::pixelMap:
            return mapColumns(plan);
        case Across::copy:
        case Across::decimate:
        case Across::doubling:
        case Across::walk:
            break;
    }
    return true;  // no column map
}

void scaleWith(const RowKernels& kernels, const ImageSizes& sizes, const BandRows& rows,
               float midpointFraction) {
    // The route strategyFor gives a whole image, asked first and inline (takesSmallTargetRoute).
    if (takesSmallTargetRoute(kernels, sizes)) {
        if (sizes.channels == kSmallImageChannels) {
            scaleSmallImage(rows.target, rows.targetStride, rows.source, rows.sourceStride,
                            sizes.sourceWidth, sizes.sourceHeight, sizes.targetWidth,
                            sizes.targetHeight, midpointFraction);
            return;
        }
        scaleSmallPlane(rows.target, rows.targetStride, rows.source, rows.sourceStride,
                        sizes.sourceWidth, sizes.sourceHeight, sizes.targetWidth,
                        sizes.targetHeight, midpointFraction);
        return;
    }
    ScalePlan plan;
    if (!preparePlan(plan, kernels, sizes, midpointFraction)) {
        preparePlan(plan, walkingKernels(), sizes, midpointFraction);
    }
    walkBand(plan, rows, 0, sizes.targetHeight);
}

void scalePlaneWith(const RowKernels& kernels, std::uint8_t* target, const std::uint8_t* source,
                    std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t targetWidth,
                    std::int32_t targetHeight, float midpointFraction) {
    if (target == nullptr || source == nullptr ||
        !sizesValid(sourceWidth, sourceHeight, targetWidth, targetHeight)) {
        return;
    }
    scaleWith(kernels, {sourceWidth, sourceHeight, targetWidth, targetHeight, 1, 1},
              {target, targetWidth, source, sourceWidth, 0}, midpointFraction);
}

}  // namespace detail
}  // namespace scaling
