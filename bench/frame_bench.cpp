// SPDX-License-Identifier: MIT
// A three-channel frame of 640 x 480, 1920 x 1080 and 3840 x 2160 scaled from 1 to 500 % (the
// largest frame to 200 % at most, its enlargements past that take seconds a case): split into
// planes, each plane scaled by scalePlane, merged back, and the viewer's scaleFrame (which also
// creates and releases the frame's images, their memory reused from frame to frame, as the loop
// does), against cv::resize on the interleaved frame, nearest also on OpenCV's default threads (as
// the viewer's loop runs it); and scaleFrame's own split and merge without the scaling. Beside that
// sweep, frames of 960 x 540 and 1366 x 768 (sizes a webcam gives) at 7 and 42 %, whose steps are
// not whole. Names: frame/<contender>/<width>x<height>/<percent>.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <utility>
#include <vector>

#include "frame_pipeline.hpp"
#include "frame_plan.hpp"
#include "frame_split.hpp"
#include "plane_block.hpp"
#include "scaling/scaling.hpp"
#include "sweep.hpp"
#include "test_images.hpp"

namespace bench {

namespace {

void splitScaleMerge(benchmark::State& state, SweepPoint point) {
    const cv::Mat frame = testImage(point.width, point.height, 3);
    const cv::Size size = computeTargetSize(point.width, point.height, point.percent);
    std::vector<cv::Mat> sources(3), targets(3);
    for (cv::Mat& target : targets) {
        target.create(size, CV_8UC1);
    }
    cv::Mat output(size, CV_8UC3);
    timePasses(state, [&] {
        cv::split(frame, sources);
        for (int k = 0; k < 3; ++k) {
            scaling::scalePlane(targets[k].data, sources[k].data, point.width, point.height,
                                size.width, size.height, scaling::kIntendedMidpoint);
        }
        cv::merge(targets, output);
        benchmark::DoNotOptimize(output.data);
    });
}

// The frame's way through split and merge alone, without scaling: how much of the pipeline's
// time is the image library's.
void splitMergeOnly(benchmark::State& state, SweepPoint point) {
    const cv::Mat frame = testImage(point.width, point.height, 3);
    const cv::Size size = computeTargetSize(point.width, point.height, point.percent);
    std::vector<cv::Mat> sources(3), targets(3);
    for (cv::Mat& target : targets) {
        target = testImage(size.width, size.height, 1);
    }
    cv::Mat output(size, CV_8UC3);
    timePasses(state, [&] {
        cv::split(frame, sources);
        cv::merge(targets, output);
        benchmark::DoNotOptimize(output.data);
    });
}

// scaleFrame's own split and merge without the scaling between them: the views, plan and bands
// scaleFrame keeps, each band's runs of read rows split into its planes and its target planes
// merged into the output, as the pipeline does them. The floor the scaling adds to.
void pipelineSplitMerge(benchmark::State& state, SweepPoint point) {
    const cv::Mat frame = testImage(point.width, point.height, 3);
    const cv::Size size = computeTargetSize(point.width, point.height, point.percent);
    FrameImages images;
    const ReadView view = samplesReadFrom(frame, size);
    const FrameImages::FramePlan& plan = framePlanFor(view.size, size, images.keptPlan);
    const bool words = readsWords(view, plan.mostRows);
    std::uint8_t* const scratch =
        makePlanes({view.size.width, plan.mostRows}, {size.width, plan.tallestBand},
                   words ? std::int64_t{wordScratchBytes} * plan.mostRows * view.size.width : 0,
                   images.sourcePlanes, images.targetPlanes);
    for (cv::Mat& target : images.targetPlanes)
        target.setTo(1);
    images.output.create(size, CV_8UC3);
    timePasses(state, [&] {
        for (const FrameImages::FramePlan::Band& band : plan.bands) {
            for (std::size_t r = band.firstRun; r < band.runEnd; ++r) {
                const FrameImages::FramePlan::Run run = plan.runs[r];
                cv::Mat into[3];
                for (int k = 0; k < 3; ++k) {
                    into[k] = cv::Mat(
                        run.end - run.first, view.size.width, CV_8UC1,
                        images.sourcePlanes[k].data +
                            std::size_t{1} * (run.first - band.needed.first) * view.size.width);
                }
                splitRows(view, run.first, run.end, into, scratch);
            }
            cv::Mat scaled[3];
            for (int k = 0; k < 3; ++k)
                scaled[k] = images.targetPlanes[k].rowRange(0, band.rowCount);
            cv::Mat outputRows =
                images.output.rowRange(band.firstRow, band.firstRow + band.rowCount);
            if (band.rowCount * size.width <= 256) {  // as band_scaling.cpp merges small bands
                const int fromTo[] = {0, 0, 1, 1, 2, 2};
                cv::mixChannels(scaled, 3, &outputRows, 1, fromTo, 3);
            } else {
                cv::merge(scaled, 3, outputRows);
            }
        }
        benchmark::DoNotOptimize(images.output.data);
    });
}

void cvResizeFrame(benchmark::State& state, int interpolation, SweepPoint point) {
    const cv::Mat frame = testImage(point.width, point.height, 3);
    cv::Mat output(computeTargetSize(point.width, point.height, point.percent), CV_8UC3);
    timePasses(state, [&] {
        cv::resize(frame, output, output.size(), 0, 0, interpolation);
        benchmark::DoNotOptimize(output.data);
    });
}

// cv::resize nearest on as many threads as OpenCV takes by default; the rest of the run stays on
// the one thread bench_main sets.
void cvResizeFrameOnDefaultThreads(benchmark::State& state, SweepPoint point) {
    const int threads = cv::getNumThreads();
    cv::setNumThreads(-1);
    cvResizeFrame(state, cv::INTER_NEAREST, point);
    cv::setNumThreads(threads);
}

void scaleFrameBench(benchmark::State& state, SweepPoint point) {
    const cv::Mat frame = testImage(point.width, point.height, 3);
    FrameImages images;
    timePasses(state, [&] {
        scaleFrame(frame, point.percent, images);
        benchmark::DoNotOptimize(images.output.data);
        benchmark::ClobberMemory();
        releaseFrameImages(images);
    });
}

std::string frameName(const std::string& contender, const SweepPoint& point) {
    return "frame/" + contender + "/" + std::to_string(point.width) + "x" +
           std::to_string(point.height) + "/" + std::to_string(point.percent);
}

std::vector<SweepPoint> framePoints() {
    std::vector<SweepPoint> points;
    for (const auto& [width, height] :
         {std::pair{640, 480}, std::pair{1920, 1080}, std::pair{3840, 2160}}) {
        for (int percent : {1, 10, 25, 33, 50, 75, 100, 150, 200, 300, 500}) {
            if (width <= 1920 || percent <= 200)
                points.push_back({width, height, percent});
        }
    }
    for (const auto& [width, height] : {std::pair{960, 540}, std::pair{1366, 768}}) {
        for (int percent : {7, 42})
            points.push_back({width, height, percent});
    }
    return points;
}

}  // namespace

void registerFrameBenchmarks() {
    for (const SweepPoint& point : framePoints()) {
        const cv::Size target = computeTargetSize(point.width, point.height, point.percent);
        const std::int64_t bytes = std::int64_t{3} * target.width * target.height;
        const auto add = [&](const std::string& contender, auto run, auto... arguments) {
            timeCase(benchmark::RegisterBenchmark(frameName(contender, point).c_str(), run,
                                                  arguments..., point),
                     bytes);
        };
        add("split+scalePlane+merge", splitScaleMerge);
        add("split+merge-only", splitMergeOnly);
        add("scaleFrame-split+merge", pipelineSplitMerge);
        add("scaleFrame", scaleFrameBench);
        add("cv::resize:nearest", cvResizeFrame, cv::INTER_NEAREST);
        add("cv::resize:nearest-threads", cvResizeFrameOnDefaultThreads);
        add("cv::resize:linear", cvResizeFrame, cv::INTER_LINEAR);
    }
}

}  // namespace bench
