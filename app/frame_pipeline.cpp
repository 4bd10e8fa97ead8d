// SPDX-License-Identifier: MIT
#include "frame_pipeline.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

#include "band_scaling.hpp"
#include "eight_bit_colour.hpp"
#include "frame_memory.hpp"
#include "frame_plan.hpp"
#include "frame_split.hpp"
#include "plane_block.hpp"
#include "scaling/image.hpp"
#include "scaling/scaling.hpp"

namespace {

// A target of the frame's own size: scaled as one image, whatever the gaps between its rows.
bool copiesTheFrame(const cv::Mat& colour, const cv::Size& target) {
    return target == colour.size();
}

// Every image of the record, in the order they are released.
std::array<cv::Mat*, 8> imagesOf(FrameImages& images) {
    return {&images.output,          &images.targetPlanes[0], &images.targetPlanes[1],
            &images.targetPlanes[2], &images.sourcePlanes[0], &images.sourcePlanes[1],
            &images.sourcePlanes[2], &images.convertedFrame};
}

// True when the frame's samples lie in memory of an image of the record, which scaleFrame
// remakes or writes while it reads the frame.
bool sharesMemory(const cv::Mat& frame, FrameImages& images) {
    for (const cv::Mat* image : imagesOf(images)) {
        if (!frame.empty() && !image->empty() && frame.datastart < image->dataend &&
            image->datastart < frame.dataend) {
            return true;
        }
    }
    return false;
}

// At its own size every plane's scale is a copy, so split, scale and merge would give the frame
// back byte for byte: the frame is scaled as one image of three interleaved channels instead,
// rows as they lie, which is the same copy in one pass rather than three, and no planes.
void copyFrame(const cv::Mat& colour, FrameImages& images) {
    images.output.create(colour.size(), CV_8UC3);
    const scaling::TargetImage output{images.output.data, images.output.cols, images.output.rows, 3,
                                      static_cast<std::ptrdiff_t>(images.output.step[0])};
    const scaling::SourceImage frame{colour.data, colour.cols, colour.rows, 3,
                                     static_cast<std::ptrdiff_t>(colour.step[0])};
    scaling::scaleImage(output, frame, scaling::kIntendedMidpoint);
}

}  // namespace

void scaleFrame(const cv::Mat& frame, int scalePercent, FrameImages& images) {
    if (sharesMemory(frame, images)) {
        // A frame that is (part of) the record's own image is read from a copy instead.
        scaleFrame(frame.clone(), scalePercent, images);
        return;
    }
    const cv::Size target = computeTargetSize(frame.cols, frame.rows, scalePercent);
    if (frame.empty() || target.width == 0 || target.height == 0) {
        // No image is made, but the frame ends all the same: memory kept for larger frames goes
        // back while the slider stays at 0.
        releaseFrameImages(images);
        images.keptPlan = {};
        frameMemory()->endFrame();
        return;
    }
    for (cv::Mat* image : imagesOf(images))
        image->allocator = frameMemory();  // released blocks are reused, not mapped anew
    const cv::Mat& colour = asEightBitColour(frame, images.convertedFrame);
    if (copiesTheFrame(colour, target)) {
        copyFrame(colour, images);
        return;
    }
    const ReadView view = samplesReadFrom(colour, target);
    const FrameImages::FramePlan& plan = framePlanFor(view.size, target, images.keptPlan);
    images.output.create(target, CV_8UC3);
    // The planes are made once: the source planes for the band that reads the most rows, the
    // target planes for the tallest band (the library's bands differ in height by one at most).
    const int bandRows = plan.tallestBand;
    const bool words = readsWords(view, plan.mostRows);
    std::uint8_t* const scratch =
        makePlanes({view.size.width, plan.mostRows}, {target.width, bandRows},
                   words ? std::int64_t{wordScratchBytes} * plan.mostRows * view.size.width : 0,
                   images.sourcePlanes, images.targetPlanes);
    for (const FrameImages::FramePlan::Band& band : plan.bands)
        scaleFrameBand(plan, band, view, images, scratch);
    // The target planes hold the last band.
    const int lastRows = plan.bands.back().rowCount;
    if (lastRows != bandRows) {
        for (cv::Mat& scaled : images.targetPlanes)
            scaled = scaled.rowRange(0, lastRows);
    }
}

void releaseFrameImages(FrameImages& images) {
    for (cv::Mat* image : imagesOf(images))
        image->release();
}
