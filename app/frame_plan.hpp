// SPDX-License-Identifier: MIT
// The scaler's plan for a frame's sizes and the bands it cuts the target into, kept in the record
// for the next frame of the same sizes.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "frame_pipeline.hpp"
#include "scaling/plan.hpp"

// What the record keeps for frames of one pair of sizes: the scaler's plan and the bands it cuts
// the target into, each with the runs of view rows it splits (a run is split by one call).
struct FrameImages::FramePlan {
    struct Band {
        int firstRow, rowCount;
        scaling::SourceRows needed;
        std::size_t firstRun, runEnd;  // into runs
    };
    struct Run {
        int first, end;  // view rows
    };
    std::unique_ptr<scaling::ScalePlan, void (*)(scaling::ScalePlan*)> scaler{
        nullptr, scaling::releaseScalePlan};
    std::vector<Band> bands;
    std::vector<Run> runs;
    int mostRows = 0;     // source rows of the band that reads the most
    int tallestBand = 0;  // target rows of the tallest band
};

// The kept plan when it was made for these sizes (read: the samples the plan reads), else a new
// one, which kept then holds. Every band of every plane shares its column map. Throws
// std::bad_alloc when the scaler's plan cannot be had.
const FrameImages::FramePlan& framePlanFor(const cv::Size& read, const cv::Size& target,
                                           FrameImages::KeptPlan& kept);
