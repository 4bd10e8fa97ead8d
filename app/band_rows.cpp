// SPDX-License-Identifier: MIT
#include "band_rows.hpp"

#include <algorithm>
#include <cstdint>

namespace {

// What a band holds at once: the source samples it reads and its target rows, three planes each,
// about a core's L2 cache (1 MiB on the development machine), so that they are still there from
// the split to the merge. Measured from 256 KiB to 3 MiB: smaller bands pay more for the calls of
// split and merge per band than they gain, larger ones were slower.
constexpr std::int64_t bandBytes = 1 << 20;

}  // namespace

// The source rows count as much as the target's: with a step that is not whole the plan reads every
// frame row, and a band sized by its target rows alone would hold all of them (1080 rows for 356
// at 33 %, 6 MB).
int bandRowsFor(const cv::Size& read, const cv::Size& target) {
    // Per target row: its own samples and read.height / target.height source rows, plus the one
    // row below a band that blending may read.
    const std::int64_t perRowTimesHeight =
        std::int64_t{target.width} * target.height + std::int64_t{read.width} * read.height;
    const std::int64_t budget = bandBytes / 3 - read.width;
    const std::int64_t rows =
        budget > 0 ? budget * target.height / std::max<std::int64_t>(perRowTimesHeight, 1) : 0;
    return static_cast<int>(std::clamp<std::int64_t>(rows, 8, std::max(target.height, 8)));
}
