// SPDX-License-Identifier: MIT
// One 3840 x 2160 plane scaled to 150 % on several threads: the project's scaler by bands of one
// shared plan against cv::resize linear, both on OpenCV's thread pool so that both pay the same
// for their threads, at 1, 2, 4, 8 and all hardware threads. The bands are small and taken in
// turn by whichever thread is free, so that a thread the shared machine holds back does not hold
// up the rest.
// Names: threads/<contender>:<threads>/3840x2160/150.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <thread>
#include <vector>

#include "bands_on_threads.hpp"
#include "scaling/plan.hpp"
#include "scaling/scaling.hpp"
#include "sweep.hpp"
#include "test_images.hpp"

namespace bench {

namespace {

constexpr int kWidth = 3840, kHeight = 2160, kPercent = 150;
// 5760 x 3240: a multiple of 4 wide already, as the viewer's target-size rule would make it.
const cv::Size kTarget(kWidth* kPercent / 100, kHeight* kPercent / 100);

// Target rows per band, at most: 32 rows of 5760 samples, about 180 KiB, about a hundred bands in
// all (the library's cut, near-equal heights).
constexpr int kBandRows = 32;

void scaleInBands(const scaling::ScalePlan* plan, const cv::Mat& source, cv::Mat& target,
                  int threads) {
    forEachBandOnThreads(target.rows, kBandRows, threads, [&](int first, int rows) {
        scaling::scalePlaneRows(plan, target.ptr<std::uint8_t>(first), source.ptr<std::uint8_t>(),
                                0, first, rows);
    });
}

void bandsOnThreads(benchmark::State& state, int threads) {
    const cv::Mat source = testImage(kWidth, kHeight, 1);
    cv::Mat target(kTarget, CV_8UC1);
    cv::setNumThreads(threads);
    for (auto _ : state) {
        // The plan is part of the work, as cv::resize's tables are of its.
        scaling::ScalePlan* plan = scaling::makeScalePlan(kWidth, kHeight, target.cols, target.rows,
                                                          scaling::kIntendedMidpoint);
        if (plan == nullptr) {
            state.SkipWithError("no memory for the plan");
            return;
        }
        scaleInBands(plan, source, target, threads);
        scaling::releaseScalePlan(plan);
        benchmark::DoNotOptimize(target.data);
        benchmark::ClobberMemory();
    }
    cv::setNumThreads(1);  // every other case runs on one thread
}

void cvResizeOnThreads(benchmark::State& state, int threads) {
    const cv::Mat source = testImage(kWidth, kHeight, 1);
    cv::Mat target(kTarget, CV_8UC1);
    cv::setNumThreads(threads);
    for (auto _ : state) {
        cv::resize(source, target, target.size(), 0, 0, cv::INTER_LINEAR);
        benchmark::DoNotOptimize(target.data);
        benchmark::ClobberMemory();
    }
    cv::setNumThreads(1);  // every other case runs on one thread
}

std::string threadsName(const std::string& contender, int threads) {
    return "threads/" + contender + ":" + std::to_string(threads) + "/" + std::to_string(kWidth) +
           "x" + std::to_string(kHeight) + "/" + std::to_string(kPercent);
}

}  // namespace

void registerThreadBenchmarks() {
    std::vector<int> counts = {1, 2, 4, 8};
    const int all = static_cast<int>(std::thread::hardware_concurrency());
    if (all > 8) {
        counts.push_back(all);
    }
    const std::int64_t bytes = std::int64_t{kTarget.width} * kTarget.height;
    for (int threads : counts) {
        timeCase(benchmark::RegisterBenchmark(threadsName("scalePlaneRows", threads).c_str(),
                                              bandsOnThreads, threads)
                     ->UseRealTime(),
                 bytes);
        timeCase(benchmark::RegisterBenchmark(threadsName("cv::resize:linear", threads).c_str(),
                                              cvResizeOnThreads, threads)
                     ->UseRealTime(),
                 bytes);
    }
}

}  // namespace bench
