// SPDX-License-Identifier: MIT
// Images of 2, 3 and 4 interleaved channels, and one channel with padded rows, scaled by every
// contender over the image sweep (imageSweepPoints), one thread:
//   image<channels>/<contender>/<width>x<height>/<percent>: scaleImage in the start variant and
//     AVX2, cv::resize nearest, nearest-exact, linear and area on CV_8UC<channels>, libyuv
//     UVScale (2 channels) and ARGBScale (4) none, linear, bilinear and box, and a memcpy of the
//     target's bytes as the floor;
//   strided1/<contender>/<width>x<height>/<percent>: one channel, both images' rows kStridePad
//     bytes longer than their pixels: scaleImage and libyuv::ScalePlane with those strides, beside
//     scalePlane on gap-free planes and the memcpy.
// And the band form on kBandThreads threads against the machine's memory rate, 3840 x 2160 to
// 150 %, 4 channels and 1: memrate/<contender>:c<channels>:<threads>/3840x2160/150, the
// contenders scaleImageRows, a memcpy and a memset of the target's bytes on the same threads.
#include <benchmark/benchmark.h>
#include <libyuv/scale.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "bands_on_threads.hpp"
#include "frame_pipeline.hpp"
#include "image_contenders.hpp"
#include "page_aligned.hpp"
#include "scaling/image.hpp"
#include "scaling/scaling.hpp"
#include "sweep.hpp"

namespace bench {

namespace {

// Bytes past each row's pixels in the strided cases: a cache line's worth and more, as a decoder's
// or a cv::Mat region's rows have.
constexpr int kStridePad = 64;

void registerImageCases(const SweepPoint& point, int channels) {
    const cv::Size sourceSize(point.width, point.height);
    const cv::Size targetSize = computeTargetSize(point.width, point.height, point.percent);
    const std::string kind = "image" + std::to_string(channels);
    const std::string suffix = sizeName(sourceSize) + "/" + std::to_string(point.percent);
    registerPeerCases(kind, suffix, channels, sourceSize, targetSize, imageVariants());
    timeCase(benchmark::RegisterBenchmark((kind + "/memcpy/" + suffix).c_str(), memcpyTarget,
                                          gapFree(targetSize, channels)),
             std::int64_t{targetSize.width} * targetSize.height * channels);
}

void registerStridedCases(const SweepPoint& point) {
    const cv::Size sourceSize(point.width, point.height);
    const cv::Size targetSize = computeTargetSize(point.width, point.height, point.percent);
    const ImageShape source{sourceSize, 1, static_cast<std::size_t>(sourceSize.width) + kStridePad};
    const ImageShape target{targetSize, 1, static_cast<std::size_t>(targetSize.width) + kStridePad};
    const auto name = [&](const std::string& contender) {
        return "strided1/" + contender + "/" + sizeName(sourceSize) + "/" +
               std::to_string(point.percent);
    };
    const std::int64_t bytes = std::int64_t{targetSize.width} * targetSize.height;
    for (const std::string& variant : imageVariants()) {
        timeCase(benchmark::RegisterBenchmark(name("scaleImage:" + variant).c_str(), scaleImageWith,
                                              variant, source, target),
                 bytes);
        timeCase(benchmark::RegisterBenchmark(name("scalePlane:" + variant).c_str(), scalePlaneWith,
                                              variant, sourceSize, targetSize),
                 bytes);
    }
    for (const auto& [filterName, filter] : kFilters) {
        timeCase(benchmark::RegisterBenchmark(name(std::string("libyuv:") + filterName).c_str(),
                                              libyuvWith, filter, source, target),
                 bytes);
    }
    timeCase(
        benchmark::RegisterBenchmark(name("memcpy").c_str(), memcpyTarget, gapFree(targetSize, 1)),
        bytes);
}

// The band form on several threads, on OpenCV's pool as the threads/ cases are.
constexpr int kBandThreads = 8;
constexpr int kBandRows = 32;  // at most this many target rows a band, as in the threads/ cases
constexpr int kBandWidth = 3840, kBandHeight = 2160, kBandPercent = 150;
const cv::Size kBandTarget(kBandWidth* kBandPercent / 100, kBandHeight* kBandPercent / 100);

void bandsOnThreads(benchmark::State& state, int channels) {
    const cv::Mat& source = sourceImage(gapFree({kBandWidth, kBandHeight}, channels));
    cv::Mat targetBlock;
    cv::Mat target = pageAlignedImage(kBandTarget, channels,
                                      std::size_t{1} * kBandTarget.width * channels, targetBlock);
    const scaling::SourceImage from = sourceOf(source);
    cv::setNumThreads(kBandThreads);
    const auto pass = [&] {
        // The plan is part of the work, as in the threads/ cases.
        scaling::ScalePlan* plan =
            scaling::makeImagePlan(kBandWidth, kBandHeight, target.cols, target.rows, channels,
                                   scaling::kIntendedMidpoint);
        if (plan == nullptr)
            return false;
        forEachBandOnThreads(target.rows, kBandRows, kBandThreads, [&](int first, int rows) {
            const scaling::TargetImage to{target.ptr<std::uint8_t>(first), target.cols, rows,
                                          channels, static_cast<std::ptrdiff_t>(target.step)};
            scaling::scaleImageRows(plan, to, from, 0, first);
        });
        scaling::releaseScalePlan(plan);
        return true;
    };
    if (!pass()) {
        state.SkipWithError("no memory for the plan");
    } else {
        for (auto _ : state) {
            pass();
            benchmark::DoNotOptimize(target.data);
            benchmark::ClobberMemory();
        }
        reportBytes(state, target);
    }
    cv::setNumThreads(1);  // every other case runs on one thread
}

// The memory rate: the target's bytes copied (from a buffer of that size) or set, cut into one
// slice per thread.
void memoryOnThreads(benchmark::State& state, int channels, bool copy) {
    const std::size_t bytes = std::size_t{1} * kBandTarget.area() * channels;
    cv::Mat toBlock, fromBlock;
    std::uint8_t* to = pageAlignedImage({static_cast<int>(bytes), 1}, 1, bytes, toBlock).data;
    std::uint8_t* from = pageAlignedImage({static_cast<int>(bytes), 1}, 1, bytes, fromBlock).data;
    std::memset(from, 0x5A, bytes);
    cv::setNumThreads(kBandThreads);
    const std::size_t slice = (bytes / kBandThreads + 63) / 64 * 64;
    timePasses(state, [&] {
        cv::parallel_for_(
            cv::Range(0, kBandThreads),
            [&](const cv::Range& range) {
                for (int t = range.start; t < range.end; ++t) {
                    const std::size_t start = std::min(bytes, slice * t);
                    const std::size_t length = std::min(bytes, start + slice) - start;
                    if (copy)
                        std::memcpy(to + start, from + start, length);
                    else
                        std::memset(to + start, t, length);
                }
            },
            kBandThreads);
        benchmark::DoNotOptimize(to);
    });
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes));
    cv::setNumThreads(1);
}

std::string memrateName(const std::string& contender, int channels) {
    return "memrate/" + contender + ":c" + std::to_string(channels) + ":" +
           std::to_string(kBandThreads) + "/" + sizeName({kBandWidth, kBandHeight}) + "/" +
           std::to_string(kBandPercent);
}

std::vector<SweepPoint> imageSweepPoints() {
    std::vector<SweepPoint> points;
    for (const auto& [w, h] : {std::pair{640, 480}, std::pair{1920, 1080}, std::pair{3840, 2160}}) {
        for (const SweepPoint& point : sweepPoints()) {
            // The 4K enlargements past 250 % write 0.3-0.8 GB a pass for every contender; the
            // plane sweep has them, and 2160p targets already show how ours scale up.
            if (point.width == w && point.height == h && !(w == 3840 && point.percent > 250))
                points.push_back(point);
        }
    }
    return points;
}

}  // namespace

void registerImageBenchmarks() {
    for (const SweepPoint& point : imageSweepPoints()) {
        for (int channels : {2, 3, 4})
            registerImageCases(point, channels);
        registerStridedCases(point);
    }
    // A pass on 8 threads takes milliseconds however many bytes it writes: these take the
    // repetitions of the small cases, not those timeCase gives by size.
    const auto timeMemrate = [](benchmark::internal::Benchmark* b) {
        b->UseRealTime();
        if (sweepTiming())
            b->Repetitions(20)->MinTime(0.02);
    };
    for (int channels : {4, 1}) {
        timeMemrate(benchmark::RegisterBenchmark(memrateName("scaleImageRows", channels).c_str(),
                                                 bandsOnThreads, channels));
        timeMemrate(benchmark::RegisterBenchmark(memrateName("memcpy", channels).c_str(),
                                                 memoryOnThreads, channels, true));
        timeMemrate(benchmark::RegisterBenchmark(memrateName("memset", channels).c_str(),
                                                 memoryOnThreads, channels, false));
    }
}

}  // namespace bench
