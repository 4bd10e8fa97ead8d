#include "plane_rows.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "plain.hpp"
#include "stepping.hpp"
#include "variants.hpp"
#if !defined(SCALING_PLAIN_ONLY)
#include "mapped_scaler.hpp"
#include "row_kernels.hpp"
#endif

namespace scaling::detail {

namespace {

// Source row of target row t: the walk stops stepping after its count rows.
std::int64_t rowOf(std::int64_t t, std::int64_t sourceHeight, std::int64_t targetHeight,
                   std::int64_t count) {
    return std::min(t, count) * sourceHeight / targetHeight;
}

}  // namespace

SourceRows sourceRowsFor(std::int32_t sourceHeight, std::int32_t targetHeight,
                         std::int32_t firstRow, std::int32_t rowCount) {
    const std::int64_t count = steppingOf(sourceHeight, targetHeight, 0.5f).count;
    const std::int64_t first = rowOf(firstRow, sourceHeight, targetHeight, count);
    const std::int64_t last = std::min<std::int64_t>(
        rowOf(std::int64_t{firstRow} + rowCount - 1, sourceHeight, targetHeight, count) + 1,
        sourceHeight - 1);
    return {static_cast<std::int32_t>(first), static_cast<std::int32_t>(last - first + 1)};
}

void scalePlaneRows(std::uint8_t* target, const std::uint8_t* source, std::int32_t sourceFirstRow,
                    std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t targetWidth,
                    std::int32_t targetHeight, float midpointFraction, std::int32_t firstRow,
                    std::int32_t rowCount) {
#if !defined(SCALING_PLAIN_ONLY)
    // The plain variant's bytes are the mapped scaler's too; its scalar kernels stand in for it.
    const RowKernels* kernels = currentVariant().kernels;
    scalePlaneRowsMapped(kernels != nullptr ? *kernels : scalarKernels(), target, source,
                         sourceFirstRow, sourceWidth, sourceHeight, targetWidth, targetHeight,
                         midpointFraction, firstRow, rowCount);
#else
    // Only the plain walk is built: make the plane from the rows at hand and keep the band.
    if (target == nullptr || source == nullptr || sourceWidth < 1 || sourceHeight < 1 ||
        targetWidth < 1 || targetHeight < 1 || firstRow < 0 || rowCount < 1 ||
        rowCount > targetHeight - firstRow || sourceFirstRow < 0 ||
        sourceFirstRow >= sourceHeight) {
        return;
    }
    const auto width = static_cast<std::size_t>(targetWidth);
    std::vector<std::uint8_t> plane(static_cast<std::size_t>(sourceWidth) * sourceHeight);
    const SourceRows needed = sourceRowsFor(sourceHeight, targetHeight, firstRow, rowCount);
    const std::int64_t rowsAtHand = needed.first + needed.count - std::int64_t{sourceFirstRow};
    if (rowsAtHand > 0) {
        std::memcpy(plane.data() + static_cast<std::size_t>(sourceFirstRow) * sourceWidth, source,
                    static_cast<std::size_t>(rowsAtHand) * sourceWidth);
    }
    std::vector<std::uint8_t> whole(width * targetHeight);
    plain::scalePlane(whole.data(), plane.data(), sourceWidth, sourceHeight, targetWidth,
                      targetHeight, midpointFraction);
    std::memcpy(target, whole.data() + width * firstRow, width * rowCount);
#endif
}

}  // namespace scaling::detail
