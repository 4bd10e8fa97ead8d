// SPDX-License-Identifier: MIT
#include "frame_plan.hpp"

#include <algorithm>
#include <cstdint>
#include <new>

#include "band_rows.hpp"
#include "scaling/scaling.hpp"

namespace {

// What the frame loop reports when the scaler's plan cannot be had.
struct NoMemoryForPlan : std::bad_alloc {
    const char* what() const noexcept override { return "out of memory for scaling the frame"; }
};

// A gap of unread rows narrower than this many bytes of split samples is split along with the rows
// around it: a call of the split loop (pixel_planes.hpp) costs about as much as splitting that
// much. Every other row of 1366 pixels split row by row took 0.64 of the time of splitting all
// of them at once.
constexpr std::int64_t bridgedBytes = 1 << 10;

// The library's bands (scaling::targetBand) of at most bandRowsFor's rows, and in each only the
// rows its target rows are made from, run by run: sourceRowsFor is asked row by row, and the rows
// between runs stay unwritten, as the scaler never reads them.
void cutIntoBands(FrameImages::FramePlan& frame, const cv::Size& read, const cv::Size& target) {
    const scaling::ScalePlan* plan = frame.scaler.get();
    const std::int64_t bridged = bridgedBytes / (std::int64_t{3} * read.width);
    const std::int32_t bandCount = scaling::bandCountFor(target.height, bandRowsFor(read, target));
    for (std::int32_t index = 0; index < bandCount; ++index) {
        const auto [firstRow, rowCount] = scaling::targetBand(target.height, bandCount, index);
        const scaling::SourceRows needed = scaling::sourceRowsFor(plan, firstRow, rowCount);
        const std::size_t firstRun = frame.runs.size();
        std::int64_t runFirst = needed.first, runEnd = needed.first;
        for (std::int64_t t = firstRow; t < std::int64_t{firstRow} + rowCount; ++t) {
            const scaling::SourceRows rows = scaling::sourceRowsFor(plan, static_cast<int>(t), 1);
            if (rows.first > runEnd + bridged) {
                frame.runs.push_back({static_cast<int>(runFirst), static_cast<int>(runEnd)});
                runFirst = rows.first;
            }
            runEnd = std::max<std::int64_t>(runEnd, std::int64_t{rows.first} + rows.count);
        }
        frame.runs.push_back({static_cast<int>(runFirst), static_cast<int>(runEnd)});
        frame.bands.push_back({firstRow, rowCount, needed, firstRun, frame.runs.size()});
        frame.mostRows = std::max(frame.mostRows, needed.count);
        frame.tallestBand = std::max(frame.tallestBand, rowCount);
    }
}

}  // namespace

const FrameImages::FramePlan& framePlanFor(const cv::Size& read, const cv::Size& target,
                                           FrameImages::KeptPlan& kept) {
    if (kept.plan && kept.source == read && kept.target == target) {
        return *kept.plan;
    }
    kept = {};
    auto frame = std::make_shared<FrameImages::FramePlan>();
    frame->scaler.reset(scaling::makeScalePlan(read.width, read.height, target.width, target.height,
                                               scaling::kIntendedMidpoint));
    if (!frame->scaler) {
        throw NoMemoryForPlan();
    }
    cutIntoBands(*frame, read, target);
    kept = {std::move(frame), read, target};
    return *kept.plan;
}
