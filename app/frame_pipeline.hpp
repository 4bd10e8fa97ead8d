// SPDX-License-Identifier: MIT
// One frame through the viewer's scaler: the target size, the per-frame images, and the split /
// scale / merge that fills them band by band. OpenCV holds the images and moves channels about;
// the resampling itself is always the scaling library's, through its installed band interface
// (scaling/plan.hpp): one plan for the frame's sizes, kept for the next frame of the same sizes,
// every band of every channel plane made from it. A frame at its own size with no gaps between its
// rows is copied by one scalePlane call instead (scaling/scaling.hpp).
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

#include <opencv2/core.hpp>

#include "scaling/plan.hpp"

// The frame size times scalePercent / 100, truncated, with the width brought to a multiple of 4
// by its remainder (1 and 2 round down, 3 rounds up); the height is not aligned. A side below 0
// comes out as 0, one past the largest int as the largest int (the width as the largest multiple
// of 4).
cv::Size computeTargetSize(int width, int height, int scalePercent);

// The images of one frame; the viewer's loop releases all of them (releaseFrameImages) before it
// takes the next frame, their memory kept for the next frame's by frameMemory().
struct FrameImages {
    // The output is made band by band of target rows, so the planes hold one band at a time,
    // the six of them views of one block (one allocation a frame); none is made when the target
    // has the frame's own size (the output is then its copy).
    cv::Mat sourcePlanes[3];  // channel k of the source samples a band reads, 8-bit
    cv::Mat targetPlanes[3];  // channel k of the band scaled, 8-bit, target width
    cv::Mat output;           // the merged 8-bit, 3-channel result; empty when a side is 0
    cv::Mat convertedFrame;   // the frame as 8-bit, 3-channel, only for frames of another kind

    // The scaler's plan of the last frame and the bands it cuts the frame into (their target rows
    // and the runs of source rows each splits), kept for the next frame of the same sizes (the
    // loop's frames keep theirs for as long as the slider stays), which then neither makes them
    // nor takes their memory. Not an image, so releaseFrameImages leaves it; a frame of other
    // sizes replaces it, one that makes no image drops it.
    struct FramePlan;  // frame_pipeline.cpp
    struct KeptPlan {
        std::shared_ptr<const FramePlan> plan;
        cv::Size source, target;
    } keptPlan;
};

// Fills images from frame at scalePercent. An 8-bit, 3-channel frame keeps its channel order.
// Other frames are brought to three 8-bit planes first: other depths are mapped onto 0..255
// (integer depths keep their high byte exactly), a single (grey) channel fills all three planes,
// and channels past the third are dropped.
// The bytes are those of scaling::scalePlane on each whole channel plane; the work goes band by
// band so that the planes in flight stay in the cache. At the frame's own size those bytes are
// the frame's, and a frame with no gaps between its rows is copied whole instead.
// When the target size has a side of 0, or the frame is empty, the scaler is not called and every
// image of the record is released, output too, and the kept plan dropped. The frame may be (or
// share memory with) an image of images, the output of the previous call say: it is then read from
// a copy. When the scaler's plan cannot be had it throws std::bad_alloc; when an image's memory
// cannot, OpenCV's out-of-memory error (frame_memory.hpp).
void scaleFrame(const cv::Mat& frame, int scalePercent, FrameImages& images);

// Releases every image of the record, leaving each empty: the output, the target planes, the
// source planes, then the converted frame. The kept plan stays, for the next frame. Each release
// drops only the record's reference: an image another cv::Mat still shares (an output the caller
// keeps, say) stays alive. Memory no image holds any more goes back to frameMemory(), which keeps
// it for the next frame's images and, once none of its images is alive, frees the blocks that have
// lain untaken since the previous such moment (frame_memory.hpp).
void releaseFrameImages(FrameImages& images);

// Calls visit(firstRow, rowCount) for the bands of bandRows rows (the last one shorter) that cut
// height rows, in order. Counted in 64 bits, so the last band may end at the largest int.
template <typename Visit>
void forEachBand(int height, int bandRows, Visit visit) {
    for (std::int64_t first = 0; first < height; first += bandRows) {
        visit(static_cast<int>(first),
              static_cast<int>(std::min<std::int64_t>(bandRows, height - first)));
    }
}
