// SPDX-License-Identifier: MIT
// Scaling in height alone (equal widths that never blend across): each target row is a copy of
// its source row, or the average of it and the row below, made straight from the source in one
// pass. The whole band in one loop, which each kernel set builds with its own row operations
// inlined, so no row costs more than its copy or its average and a step of the walk.
#pragma once

#include <cstdint>

#include "walk/stepping.hpp"

namespace scaling::detail {

// A band of target rows of rowSamples samples each: target is the band's first row, walk the walk
// down the plane at it (walkAt), source the source row walk.s; each row `stride` bytes after the
// one before it (negative for rows stored bottom-up). The band ends before target row endRow.
struct HeightOnlyBand {
    std::uint8_t* target;
    std::int64_t targetStride;
    const std::uint8_t* source;
    std::int64_t sourceStride;
    std::int64_t rowSamples;
    Stepping rows;
    std::int64_t sourceHeight;
    std::int64_t targetHeight;
    Walk walk;
    std::int64_t endRow;
    // The planes are too large to stay in the cache (ScalePlan::streamsRows): the rows are stored
    // past it, where the set can.
    bool streams;
    // The rows are made from the band's last up to its first (the band walk's choice for sources
    // stored bottom-up, which are then read in ascending addresses).
    bool up = false;
};

// walkHeightOnly for a band made from its last row up: the walk at the last row in closed form,
// then taken back one row at a time (advance undone).
template <typename CopyRow, typename AverageRow>
inline void walkHeightOnlyUp(const HeightOnlyBand& band, CopyRow copyRow, AverageRow averageRow) {
    const Stepping step = band.rows;
    const std::int64_t samples = band.rowSamples;
    const std::int64_t sourceStride = band.sourceStride;
    const std::int64_t targetStride = band.targetStride;
    const std::int64_t firstSource = band.walk.s;
    const std::int64_t first = band.walk.t;
    const std::uint8_t* const source = band.source;
    std::uint8_t* const target = band.target;
    const auto walkAtRow = [&band](std::int64_t t) {
        const std::int64_t walked = t * band.sourceHeight;
        return Walk{t, walked / band.targetHeight, walked % band.targetHeight};
    };
    const std::int64_t walkedEnd = band.endRow < step.count ? band.endRow : step.count;
    // The rows past the walk repeat the row it ends on.
    if (band.endRow > walkedEnd) {
        const std::int64_t from = walkedEnd > first ? walkedEnd : first;
        const std::uint8_t* last = source + (walkAtRow(step.count).s - firstSource) * sourceStride;
        for (std::int64_t t = band.endRow - 1; t >= from; --t) {
            copyRow(target + (t - first) * targetStride, last, samples);
        }
    }
    if (walkedEnd <= first) {
        return;
    }
    for (Walk walk = walkAtRow(walkedEnd - 1); walk.t >= first; --walk.t) {
        std::uint8_t* out = target + (walk.t - first) * targetStride;
        const std::uint8_t* row = source + (walk.s - firstSource) * sourceStride;
        if (blends(step, walk, band.sourceHeight)) {
            averageRow(out, row, row + sourceStride, samples);
        } else {
            copyRow(out, row, samples);
        }
        walk.s -= step.intPart;
        walk.error -= step.fractPart;
        if (walk.error < 0) {
            walk.error += band.targetHeight;
            --walk.s;
        }
    }
}

// The band's rows: copyRow(out, row, samples) for a row made from one source row,
// averageRow(out, upper, lower, samples) for a blended one; out never overlaps the rows read.
template <typename CopyRow, typename AverageRow>
inline void walkHeightOnly(const HeightOnlyBand& band, CopyRow copyRow, AverageRow averageRow) {
    if (band.up) {
        walkHeightOnlyUp(band, copyRow, averageRow);
        return;
    }
    // Locals, kept in registers: the rows' stores could otherwise alias the band's fields.
    const Stepping step = band.rows;
    const std::int64_t samples = band.rowSamples;
    const std::int64_t sourceStride = band.sourceStride;
    const std::int64_t targetStride = band.targetStride;
    const std::int64_t firstSource = band.walk.s;
    const std::uint8_t* const source = band.source;
    std::uint8_t* out = band.target;
    Walk walk = band.walk;
    const std::int64_t walkedEnd = band.endRow < step.count ? band.endRow : step.count;
    for (; walk.t < walkedEnd; out += targetStride) {
        const std::uint8_t* row = source + (walk.s - firstSource) * sourceStride;
        if (blends(step, walk, band.sourceHeight)) {
            averageRow(out, row, row + sourceStride, samples);
        } else {
            copyRow(out, row, samples);
        }
        advance(step, band.targetHeight, walk);
    }
    // The rows past the walk repeat the row it ended on.
    if (walk.t < band.endRow) {
        const std::uint8_t* last = source + (walk.s - firstSource) * sourceStride;
        for (; walk.t < band.endRow; ++walk.t, out += targetStride) {
            copyRow(out, last, samples);
        }
    }
}

}  // namespace scaling::detail
