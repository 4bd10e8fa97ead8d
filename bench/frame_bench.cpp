// A 1920 x 1080 three-channel frame scaled to 150 %: split into planes, each plane scaled by
// scalePlane, merged back, and the viewer's scaleFrame (which also creates and releases the frame's
// images, their memory reused from frame to frame), against cv::resize on the interleaved frame.
// Names: frame/<contender>/1920x1080/150.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "frame_pipeline.hpp"
#include "scaling/scaling.hpp"
#include "sweep.hpp"
#include "test_images.hpp"

namespace bench {

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kPercent = 150;

void splitScaleMerge(benchmark::State& state) {
    const cv::Mat frame = testImage(kWidth, kHeight, 3);
    const cv::Size size = computeTargetSize(kWidth, kHeight, kPercent);
    std::vector<cv::Mat> sources(3), targets(3);
    for (cv::Mat& target : targets) {
        target.create(size, CV_8UC1);
    }
    cv::Mat output(size, CV_8UC3);
    for (auto _ : state) {
        cv::split(frame, sources);
        for (int k = 0; k < 3; ++k) {
            scaling::scalePlane(targets[k].data, sources[k].data, kWidth, kHeight, size.width,
                                size.height, 0.5f);
        }
        cv::merge(targets, output);
        benchmark::DoNotOptimize(output.data);
        benchmark::ClobberMemory();
    }
}

// The frame's way through split and merge alone, without scaling: how much of the pipeline's
// time is the image library's.
void splitMergeOnly(benchmark::State& state) {
    const cv::Mat frame = testImage(kWidth, kHeight, 3);
    const cv::Size size = computeTargetSize(kWidth, kHeight, kPercent);
    std::vector<cv::Mat> sources(3), targets(3);
    for (cv::Mat& target : targets) {
        target = testImage(size.width, size.height, 1);
    }
    cv::Mat output(size, CV_8UC3);
    for (auto _ : state) {
        cv::split(frame, sources);
        cv::merge(targets, output);
        benchmark::DoNotOptimize(output.data);
        benchmark::ClobberMemory();
    }
}

void cvResizeFrame(benchmark::State& state, int interpolation) {
    const cv::Mat frame = testImage(kWidth, kHeight, 3);
    cv::Mat output(computeTargetSize(kWidth, kHeight, kPercent), CV_8UC3);
    for (auto _ : state) {
        cv::resize(frame, output, output.size(), 0, 0, interpolation);
        benchmark::DoNotOptimize(output.data);
        benchmark::ClobberMemory();
    }
}

void scaleFrameBench(benchmark::State& state) {
    const cv::Mat frame = testImage(kWidth, kHeight, 3);
    FrameImages images;
    for (auto _ : state) {
        scaleFrame(frame, kPercent, images);
        benchmark::DoNotOptimize(images.output.data);
        benchmark::ClobberMemory();
        releaseFrameImages(images);
    }
}

std::string frameName(const std::string& contender) {
    return "frame/" + contender + "/" + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
           "/" + std::to_string(kPercent);
}

}  // namespace

void registerFrameBenchmarks() {
    benchmark::RegisterBenchmark(frameName("split+scalePlane+merge").c_str(), splitScaleMerge);
    benchmark::RegisterBenchmark(frameName("split+merge-only").c_str(), splitMergeOnly);
    benchmark::RegisterBenchmark(frameName("scaleFrame").c_str(), scaleFrameBench);
    benchmark::RegisterBenchmark(frameName("cv::resize:nearest").c_str(), cvResizeFrame,
                                 cv::INTER_NEAREST);
    benchmark::RegisterBenchmark(frameName("cv::resize:linear").c_str(), cvResizeFrame,
                                 cv::INTER_LINEAR);
}

}  // namespace bench
