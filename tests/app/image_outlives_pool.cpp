// SPDX-License-Identifier: MIT
// A program that keeps scaleFrame's output in an image with static storage, made before the first
// frame and so destroyed after anything made later: releasing it at exit must find the frame
// memory still there. Run under valgrind (or built with AddressSanitizer), where a write into a
// destroyed allocator is an error.
#include <opencv2/core.hpp>

#include "frame_pipeline.hpp"

namespace {

cv::Mat keptOutput;

}  // namespace

int main() {
    const cv::Mat frame(48, 64, CV_8UC3, cv::Scalar(10, 20, 30));
    FrameImages images;
    scaleFrame(frame, 150, images);
    keptOutput = images.output;
    releaseFrameImages(images);
    return keptOutput.size() == cv::Size(96, 72) ? 0 : 1;
}
