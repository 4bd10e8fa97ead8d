#include "small_plane.hpp"

#include "stepping.hpp"

namespace scaling::detail {

namespace {

constexpr std::int32_t kSmallTargetWidth = 64;
constexpr std::int64_t kSmallTargetSamples = 1024;

// Position and blend of each target step along one axis, as the plain scaler's walk gives them:
// the walked steps blend once the error term reaches the midpoint, with the next position or, past
// the last (a fraction below 0.5), with itself; the repeated steps at the end take the last one.
template <typename Offset>
void walkAxis(const Stepping& step, std::int64_t sourceLength, std::int64_t targetLength,
              Offset* position, Offset* next) {
    std::int64_t s = 0;
    std::int64_t error = 0;
    for (std::int64_t t = 0; t < step.count; ++t) {
        position[t] = static_cast<Offset>(s);
        const bool blend = error >= step.midpoint;
        next[t] = static_cast<Offset>(blend && s + 1 < sourceLength ? s + 1 : s);
        s += step.intPart;
        error += step.fractPart;
        if (error >= targetLength) {
            error -= targetLength;
            ++s;
        }
    }
    for (std::int64_t t = step.count; t < targetLength; ++t) {
        position[t] = static_cast<Offset>(s);
        next[t] = static_cast<Offset>(s);
    }
}

}  // namespace

bool isSmallTarget(std::int32_t targetWidth, std::int32_t targetHeight) {
    return targetWidth <= kSmallTargetWidth &&
           std::int64_t{targetWidth} * targetHeight <= kSmallTargetSamples;
}

void scaleSmallPlane(std::uint8_t* target, const std::uint8_t* source, std::int32_t sourceWidth,
                     std::int32_t sourceHeight, std::int32_t targetWidth, std::int32_t targetHeight,
                     float midpointFraction) {
    if (target == nullptr || source == nullptr || sourceWidth < 1 || sourceHeight < 1 ||
        targetWidth < 1 || targetHeight < 1 || !isSmallTarget(targetWidth, targetHeight)) {
        return;
    }
    std::int32_t column[kSmallTargetWidth];
    std::int32_t nextColumn[kSmallTargetWidth];
    walkAxis(steppingOf(sourceWidth, targetWidth, midpointFraction), sourceWidth, targetWidth,
             column, nextColumn);
    std::int64_t row[kSmallTargetSamples];
    std::int64_t nextRow[kSmallTargetSamples];
    walkAxis(steppingOf(sourceHeight, targetHeight, midpointFraction), sourceHeight, targetHeight,
             row, nextRow);
    for (std::int32_t t = 0; t < targetHeight; ++t, target += targetWidth) {
        const std::uint8_t* upper = source + row[t] * sourceWidth;
        const std::uint8_t* lower = source + nextRow[t] * sourceWidth;
        // An unblended row (every row of an exact reduction) reads one source row, not two.
        if (upper == lower) {
            for (std::int32_t x = 0; x < targetWidth; ++x) {
                target[x] =
                    static_cast<std::uint8_t>((upper[column[x]] + upper[nextColumn[x]]) >> 1);
            }
            continue;
        }
        for (std::int32_t x = 0; x < targetWidth; ++x) {
            // Each row resampled across first, then the two rows averaged: the plain order.
            const unsigned a = (upper[column[x]] + upper[nextColumn[x]]) >> 1;
            const unsigned b = (lower[column[x]] + lower[nextColumn[x]]) >> 1;
            target[x] = static_cast<std::uint8_t>((a + b) >> 1);
        }
    }
}

}  // namespace scaling::detail
