// A band of a plane's target rows at a time, for callers that keep their working set small by
// producing a large plane band by band (the viewer's frame pipeline). In-tree only: the installed
// interface is scaling/scaling.hpp.
#pragma once

#include <cstdint>

namespace scaling::detail {

struct SourceRows {
    std::int32_t first;
    std::int32_t count;
};

// The source rows that target rows firstRow .. firstRow + rowCount - 1 are made from, with the
// rows below them that blending may read. All sizes at least 1, the rows inside the target.
SourceRows sourceRowsFor(std::int32_t sourceHeight, std::int32_t targetHeight,
                         std::int32_t firstRow, std::int32_t rowCount);

// Writes target rows firstRow .. firstRow + rowCount - 1 of what scalePlane makes, from target
// on; source points at source row sourceFirstRow and holds at least the rows sourceRowsFor names.
// The bytes are those of scalePlane, whichever variant is current. Out-of-range arguments write
// nothing.
void scalePlaneRows(std::uint8_t* target, const std::uint8_t* source, std::int32_t sourceFirstRow,
                    std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t targetWidth,
                    std::int32_t targetHeight, float midpointFraction, std::int32_t firstRow,
                    std::int32_t rowCount);

}  // namespace scaling::detail
