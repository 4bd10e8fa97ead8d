// SPDX-License-Identifier: MIT
// One frame through the viewer's scaler: the target size, the per-frame images, and the split /
// scale / merge that fills them band by band. OpenCV holds the images and moves channels about;
// the resampling itself is always the scaling library's, through its installed band interface
// (scaling/plan.hpp): one plan for the frame's sizes, kept for the next frame of the same sizes,
// every band of every channel plane made from it. At the frame's own size the frame is instead
// scaled as one image of three interleaved channels, rows as they lie, by one scaleImage call
// (scaling/image.hpp). The steps live in files of their own: target_size, eight_bit_colour,
// band_rows (how tall a band may be), frame_plan (the plan and the bands, which the library
// cuts), plane_block, frame_split, pixel_planes (OpenCV's split and merge loops) and band_scaling.
#pragma once

#include <memory>

#include <opencv2/core.hpp>

#include "scaling/plan.hpp"
// computeTargetSize, which the pipeline's users take from this header.
#include "target_size.hpp"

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
    struct FramePlan;  // frame_plan.hpp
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
// the frame's: the frame is then scaled as one image by scaling::scaleImage, whatever the gaps
// between its rows, and no planes are made.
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
