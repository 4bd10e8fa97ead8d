// scaleFrame when the scaler's memory cannot be had (OpenCV's own image memory is not operator
// new, so the images are still made): it throws, so the frame loop ends with its message, and it
// touches nothing outside its images.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include <opencv2/core.hpp>

#include "../support/failing_allocator.hpp"
#include "frame_pipeline.hpp"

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

}  // namespace
