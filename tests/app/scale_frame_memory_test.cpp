// SPDX-License-Identifier: MIT
// scaleFrame when the scaler's memory cannot be had (OpenCV's own image memory is not operator
// new, so the images are still made): it throws, so the frame loop ends with its message, and it
// touches nothing outside its images.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "frame_memory.hpp"
#include "frame_pipeline.hpp"
#include "support/failing_allocator.hpp"

namespace {

TEST(ScaleFrameMemory, WithoutMemoryForThePlanItThrowsAndWritesOnlyItsImages) {
    cv::Mat frame(1000, 1000, CV_8UC3);
    cv::randu(frame, 0, 256);
    const cv::Mat before = frame.clone();
    FrameImages images;
    std::string message;
    {
        testsupport::AllocationFailures failures;
        failures.failAbove = 20000;
        testsupport::FailingAllocations scope(failures);
        try {
            scaleFrame(frame, 150, images);
        } catch (const std::bad_alloc& error) {
            message = error.what();
        }
    }
    EXPECT_FALSE(message.empty()) << "scaleFrame did not report the missing memory";
    EXPECT_EQ(message.find('\n'), std::string::npos);
    EXPECT_EQ(cv::norm(frame, before, cv::NORM_INF), 0);
    releaseFrameImages(images);

    // With memory again, the same frame scales.
    scaleFrame(frame, 150, images);
    EXPECT_EQ(images.output.size(), cv::Size(1500, 1500));
}

// Releasing runs from ~Mat, which must not throw: giving blocks back asks for no memory, also
// when the pool is full, and every release counts, so the end of the frame is seen and idle
// blocks are freed later on.
TEST(FrameMemoryWithoutHeap, ReleasingImagesNeedsNoMemory) {
    FrameMemory memory;
    std::vector<cv::Mat> images(FrameMemory::maxKeptBlocks + 3);
    for (cv::Mat& image : images) {
        image.allocator = &memory;
        image.create(64, 64, CV_8UC1);
    }
    {
        testsupport::FailingAllocations scope(testsupport::everyAllocation());
        for (cv::Mat& image : images)
            EXPECT_NO_THROW(image.release());
        EXPECT_EQ(scope.requests(), 0u);
    }
    EXPECT_EQ(memory.keptBlocks(), FrameMemory::maxKeptBlocks);
    for (int frame = 0; frame < 2; ++frame) {
        cv::Mat larger;
        larger.allocator = &memory;
        larger.create(1000, 1000, CV_8UC1);
    }
    EXPECT_EQ(memory.keptBlocks(), 1u);
}

}  // namespace
