// SPDX-License-Identifier: MIT
#include "small_plane.hpp"

#include "sample_words.hpp"
#include "stepping.hpp"

namespace scaling::detail {

namespace {

constexpr std::int32_t kSmallTargetWidth = 64;
constexpr std::int64_t kSmallTargetSamples = 1024;

// Source column and blend of each target column, as the plain scaler's walk gives them: the blend
// partner is the next column, or the column itself where the step does not blend; the repeated
// columns at the end take the last one.
void walkColumns(const Stepping& step, std::int64_t sourceLength, std::int64_t targetLength,
                 std::int32_t* position, std::int32_t* next) {
    Walk walk;
    for (; walk.t < step.count; advance(step, targetLength, walk)) {
        position[walk.t] = static_cast<std::int32_t>(walk.s);
        next[walk.t] =
            static_cast<std::int32_t>(blends(step, walk, sourceLength) ? walk.s + 1 : walk.s);
    }
    for (std::int64_t t = step.count; t < targetLength; ++t) {
        position[t] = static_cast<std::int32_t>(walk.s);
        next[t] = static_cast<std::int32_t>(walk.s);
    }
}

// Per target column its source column and blend partner, from walkColumns.
struct SmallColumns {
    std::int32_t position[kSmallTargetWidth];
    std::int32_t next[kSmallTargetWidth];
    bool blend = false;  // some column blends with the next
};

// One target row from source rows upper and lower (the same row where the row does not blend).
void writeSmallRow(std::uint8_t* target, const std::uint8_t* upper, const std::uint8_t* lower,
                   const SmallColumns& columns, std::int32_t targetWidth) {
    const std::int32_t* column = columns.position;
    const std::int32_t* nextColumn = columns.next;
    // An unblended row (every row of an exact reduction) reads one source row, not two; where
    // no column blends either, each target sample is one source sample.
    if (upper == lower && !columns.blend) {
        writeSamples(target, 0, targetWidth, [&](std::int64_t x) { return upper[column[x]]; });
    } else if (upper == lower) {
        writeSamples(target, 0, targetWidth, [&](std::int64_t x) {
            return static_cast<std::uint8_t>((upper[column[x]] + upper[nextColumn[x]]) >> 1);
        });
    } else {
        writeSamples(target, 0, targetWidth, [&](std::int64_t x) {
            // Each row resampled across first, then the two rows averaged: the plain order.
            const unsigned a = (upper[column[x]] + upper[nextColumn[x]]) >> 1;
            const unsigned b = (lower[column[x]] + lower[nextColumn[x]]) >> 1;
            return static_cast<std::uint8_t>((a + b) >> 1);
        });
    }
}

}  // namespace

bool isSmallTarget(std::int32_t targetWidth, std::int32_t targetHeight) {
    return targetWidth <= kSmallTargetWidth &&
           std::int64_t{targetWidth} * targetHeight <= kSmallTargetSamples;
}

void scaleSmallPlane(std::uint8_t* target, std::int64_t targetStride, const std::uint8_t* source,
                     std::int64_t sourceStride, std::int32_t sourceWidth, std::int32_t sourceHeight,
                     std::int32_t targetWidth, std::int32_t targetHeight, float midpointFraction) {
    if (target == nullptr || source == nullptr ||
        !sizesValid(sourceWidth, sourceHeight, targetWidth, targetHeight) ||
        !isSmallTarget(targetWidth, targetHeight)) {
        return;
    }
    SmallColumns columns;
    walkColumns(steppingOf(sourceWidth, targetWidth, midpointFraction), sourceWidth, targetWidth,
                columns.position, columns.next);
    bool blend = false;
    for (std::int32_t x = 0; x < targetWidth; ++x)
        blend = blend || columns.next[x] != columns.position[x];
    columns.blend = blend;
    // Rows are walked as they are written, not tabled: a table of up to kSmallTargetSamples rows
    // would take 16 KiB of stack, far past what a band may take.
    const Stepping rows = steppingOf(sourceHeight, targetHeight, midpointFraction);
    Walk walk;
    for (std::int32_t t = 0; t < targetHeight; ++t, target += targetStride) {
        const bool walked = t < rows.count;
        const std::uint8_t* upper = source + walk.s * sourceStride;
        const std::uint8_t* lower =
            walked && blends(rows, walk, sourceHeight) ? upper + sourceStride : upper;
        if (walked)
            advance(rows, targetHeight, walk);
        writeSmallRow(target, upper, lower, columns, targetWidth);
    }
}

}  // namespace scaling::detail
