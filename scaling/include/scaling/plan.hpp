// SPDX-License-Identifier: MIT
// A plane scaled band by band: the work that every row of one scaling shares is done once, in a
// plan, and any band of target rows is then made from just the source rows it needs.
//
// Use: make a plan for the source size, target size and midpointFraction; for each band of target
// rows ask sourceRowsFor which source rows it is made from, and scale the band from those rows with
// scalePlaneRows. The rows written are exactly those scalePlane (scaling.hpp) writes for the same
// arguments, whichever way the target is cut into bands. Release the plan when done.
//
// Memory: making a plan is the only step that takes memory. When it cannot be had, makeScalePlan
// returns null and nothing else happens. sourceRowsFor and scalePlaneRows take no memory at all:
// whatever a band needs lives in the plan or on the stack (a few kilobytes at most).
//
// Threads: a plan is read-only once made. Any number of threads may call sourceRowsFor and
// scalePlaneRows with one plan at the same time, each writing its own target rows; only
// releaseScalePlan must wait until they are done.
//
// The plan keeps the implementation the library runs when it is made (the fastest this processor
// supports, unless the library was built to start on another); its sizes, like scalePlane's, are
// signed 32-bit and its offsets 64-bit.
#pragma once

#include <cstdint>

namespace scaling {

struct ScalePlan;  // opaque: made and released only by the functions below

// A plan for scaling sourceWidth x sourceHeight planes to targetWidth x targetHeight. Null when a
// size is below 1 or memory cannot be had.
ScalePlan* makeScalePlan(std::int32_t sourceWidth, std::int32_t sourceHeight,
                         std::int32_t targetWidth, std::int32_t targetHeight,
                         float midpointFraction);

// Frees a plan from makeScalePlan; null is ignored.
void releaseScalePlan(ScalePlan* plan);

// Source rows first .. first + count - 1.
struct SourceRows {
    std::int32_t first;
    std::int32_t count;
};

// Target rows first .. first + count - 1.
struct TargetRows {
    std::int32_t first;
    std::int32_t count;
};

// The fewest bands of at most maxRows rows each that cut rows target rows: rows / maxRows, rounded
// up. 0 when either is below 1.
std::int32_t bandCountFor(std::int32_t rows, std::int32_t maxRows);

// Band `index` (0 first) of bandCount bands that cut rows target rows in order, their heights
// differing by at most one: from row rows * index / bandCount (in 64 bits) to the next band's
// first. A bandCount above rows is taken as rows, so no band is empty. {0, 0} when rows or
// bandCount is below 1 or index lies outside the bands.
TargetRows targetBand(std::int32_t rows, std::int32_t bandCount, std::int32_t index);

// The source rows that target rows firstRow .. firstRow + rowCount - 1 are made from, including
// the rows below them that blending reads. {0, 0} when the plan is null or the rows are not all
// inside the target (firstRow below 0, rowCount below 1, or past the last target row).
SourceRows sourceRowsFor(const ScalePlan* plan, std::int32_t firstRow, std::int32_t rowCount);

// Writes target rows firstRow .. firstRow + rowCount - 1 of what scalePlane makes, row after row
// from target on (rowCount * targetWidth samples). source points at source row sourceFirstRow and
// holds that row and every row after it up to the last that sourceRowsFor names for the band;
// nothing else is read. sourceFirstRow is at most the first row sourceRowsFor names, so a caller
// holding the whole plane passes the plane and 0. Source and target must not overlap.
// Arguments sourceRowsFor refuses, a null pointer, a sourceFirstRow below 0 or past the first
// row named, or a plan for samples of the other width (makeImagePlan, image.hpp) write nothing
// and read nothing. The std::uint16_t form takes a plan made for 16-bit samples.
void scalePlaneRows(const ScalePlan* plan, std::uint8_t* target, const std::uint8_t* source,
                    std::int32_t sourceFirstRow, std::int32_t firstRow, std::int32_t rowCount);
void scalePlaneRows(const ScalePlan* plan, std::uint16_t* target, const std::uint16_t* source,
                    std::int32_t sourceFirstRow, std::int32_t firstRow, std::int32_t rowCount);

}  // namespace scaling
