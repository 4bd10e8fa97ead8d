// One frame through the viewer's scaler: the target size, the per-frame images, and the split /
// scale / merge that fills them. OpenCV holds the images and moves channels about; the resampling
// itself is always scaling::scalePlane.
#pragma once

#include <opencv2/core.hpp>

// The frame size times scalePercent / 100, truncated, with the width brought to a multiple of 4
// by its remainder (1 and 2 round down, 3 rounds up). A side that comes out at 0 or below is 0.
cv::Size computeTargetSize(int width, int height, int scalePercent);

// The images of one frame; all of them are released before the next frame is taken.
struct FrameImages {
    cv::Mat sourcePlanes[3];  // channel k of the frame, 8-bit, frame size
    cv::Mat targetPlanes[3];  // channel k scaled, 8-bit, target size
    cv::Mat output;           // the merged 8-bit, 3-channel result; empty when a side is 0
    cv::Mat convertedFrame;   // the frame brought to 8 bits, only for frames of another depth
};

// Fills images from frame at scalePercent. An 8-bit, 3-channel frame keeps its channel order.
// Other frames are brought to three 8-bit planes first: other depths are mapped onto 0..255,
// a single (grey) channel fills all three planes, and channels past the third are dropped.
// When the target size has a side of 0, or the frame is empty, the scaler is not called and
// output is left empty.
void scaleFrame(const cv::Mat& frame, int scalePercent, FrameImages& images);

// Releases the output, then the target planes, then the source planes.
void releaseFrameImages(FrameImages& images);
