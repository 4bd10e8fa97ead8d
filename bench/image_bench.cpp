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
#include <libyuv/scale_argb.h>
#include <libyuv/scale_uv.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "bands_on_threads.hpp"
#include "dispatch/variants.hpp"
#include "frame_pipeline.hpp"
#include "page_aligned.hpp"
#include "scaling/image.hpp"
#include "scaling/scaling.hpp"
#include "support/variant_switch.hpp"
#include "sweep.hpp"
#include "test_images.hpp"

namespace bench {

namespace {

// Bytes past each row's pixels in the strided cases: a cache line's worth and more, as a decoder's
// or a cv::Mat region's rows have.
constexpr int kStridePad = 64;

// What a target holds before it is written, and what a source holds past its rows.
constexpr int kUnwritten = 0xA5;

struct ImageShape {
    cv::Size size;
    int channels;
    std::size_t stride;  // bytes
};

ImageShape gapFree(cv::Size size, int channels) {
    return {size, channels, static_cast<std::size_t>(size.width) * channels};
}

// Sources are kept for the whole run: made afresh for each repetition, the 4K ones would cost
// more than the passes timed.
const cv::Mat& sourceImage(const ImageShape& shape) {
    static std::map<std::tuple<int, int, int, std::size_t>, std::pair<cv::Mat, cv::Mat>> made;
    auto& [block, image] =
        made[{shape.size.width, shape.size.height, shape.channels, shape.stride}];
    if (image.empty()) {
        image = pageAlignedImage(shape.size, shape.channels, shape.stride, block);
        // Padding too, so that no byte of the block is left undefined.
        std::memset(block.data, kUnwritten, block.total());
        testImage(shape.size.width, shape.size.height, shape.channels).copyTo(image);
    }
    return image;
}

struct ImageCase {
    ImageCase(const ImageShape& source, const ImageShape& target)
        : source(sourceImage(source)),
          target(pageAlignedImage(target.size, target.channels, target.stride, targetBlock)) {}
    cv::Mat targetBlock;
    const cv::Mat& source;
    cv::Mat target;
};

scaling::SourceImage sourceOf(const cv::Mat& m) {
    return {m.data, m.cols, m.rows, m.channels(), static_cast<std::ptrdiff_t>(m.step)};
}

scaling::TargetImage targetOf(cv::Mat& m) {
    return {m.data, m.cols, m.rows, m.channels(), static_cast<std::ptrdiff_t>(m.step)};
}

void reportBytes(benchmark::State& state, const cv::Mat& target) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(target.total() * target.elemSize()));
}

void scaleImageWith(benchmark::State& state, const std::string& variant, ImageShape source,
                    ImageShape target) {
    const testsupport::ScopedVariant chosen(variant);
    if (!chosen) {
        state.SkipWithError("variant not available");
        return;
    }
    ImageCase c(source, target);
    const scaling::SourceImage from = sourceOf(c.source);
    const scaling::TargetImage to = targetOf(c.target);
    // scaleImage writes nothing for arguments it refuses, which would time as the fastest case.
    c.target.setTo(cv::Scalar::all(kUnwritten));
    scaling::scaleImage(to, from, scaling::kIntendedMidpoint);
    if (cv::countNonZero(c.target.reshape(1) != kUnwritten) == 0) {
        state.SkipWithError("scaleImage wrote nothing");
        return;
    }
    timePasses(state, [&] {
        scaling::scaleImage(to, from, scaling::kIntendedMidpoint);
        benchmark::DoNotOptimize(c.target.data);
    });
    reportBytes(state, c.target);
}

void scalePlaneWith(benchmark::State& state, const std::string& variant, cv::Size source,
                    cv::Size target) {
    const testsupport::ScopedVariant chosen(variant);
    if (!chosen) {
        state.SkipWithError("variant not available");
        return;
    }
    ImageCase c(gapFree(source, 1), gapFree(target, 1));
    timePasses(state, [&] {
        scaling::scalePlane(c.target.data, c.source.data, source.width, source.height, target.width,
                            target.height, scaling::kIntendedMidpoint);
        benchmark::DoNotOptimize(c.target.data);
    });
    reportBytes(state, c.target);
}

void cvResizeWith(benchmark::State& state, int interpolation, ImageShape source,
                  ImageShape target) {
    ImageCase c(source, target);
    timePasses(state, [&] {
        cv::resize(c.source, c.target, c.target.size(), 0, 0, interpolation);
        benchmark::DoNotOptimize(c.target.data);
    });
    reportBytes(state, c.target);
}

// libyuv's scaler for the channel count: ScalePlane, UVScale or ARGBScale, all of one signature.
using LibyuvScale = int (*)(const std::uint8_t*, int, int, int, std::uint8_t*, int, int, int,
                            libyuv::FilterMode);

// ScalePlane returns nothing; the others an error code the benchmark has no use for.
int libyuvScalePlane(const std::uint8_t* from, int fromStride, int fromWidth, int fromHeight,
                     std::uint8_t* to, int toStride, int toWidth, int toHeight,
                     libyuv::FilterMode filter) {
    libyuv::ScalePlane(from, fromStride, fromWidth, fromHeight, to, toStride, toWidth, toHeight,
                       filter);
    return 0;
}

// Null for 3 channels, which libyuv does not scale.
LibyuvScale libyuvFor(int channels) {
    switch (channels) {
        case 1:
            return libyuvScalePlane;
        case 2:
            return libyuv::UVScale;
        case 4:
            return libyuv::ARGBScale;
        default:
            return nullptr;
    }
}

void libyuvWith(benchmark::State& state, libyuv::FilterMode filter, ImageShape source,
                ImageShape target) {
    ImageCase c(source, target);
    const LibyuvScale scale = libyuvFor(source.channels);
    timePasses(state, [&] {
        scale(c.source.data, static_cast<int>(c.source.step), c.source.cols, c.source.rows,
              c.target.data, static_cast<int>(c.target.step), c.target.cols, c.target.rows, filter);
        benchmark::DoNotOptimize(c.target.data);
    });
    reportBytes(state, c.target);
}

// The floor: copying the target's bytes, gap-free, from another buffer of that size.
void memcpyTarget(benchmark::State& state, ImageShape target) {
    cv::Mat toBlock, fromBlock;
    cv::Mat to = pageAlignedImage(target.size, target.channels, target.stride, toBlock);
    const cv::Mat from = pageAlignedImage(target.size, target.channels, target.stride, fromBlock);
    std::memset(fromBlock.data, 0x5A, fromBlock.total());
    const std::size_t bytes = to.total() * to.elemSize();
    timePasses(state, [&] {
        std::memcpy(to.data, from.data, bytes);
        benchmark::DoNotOptimize(to.data);
    });
    reportBytes(state, to);
}

std::string sizeName(const cv::Size& size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// The variant the library starts on, and AVX2 beside it where that is another this processor runs:
// the variant most machines without AVX-512 run.
std::vector<std::string> imageVariants() {
    std::vector<std::string> names = {std::string(scaling::detail::startVariant().name)};
    for (const auto& variant : scaling::detail::availableVariants()) {
        if (variant.name == "AVX2" && variant.name != names.front())
            names.emplace_back(variant.name);
    }
    return names;
}

const std::pair<const char*, int> kInterpolations[] = {{"nearest", cv::INTER_NEAREST},
                                                       {"nearest-exact", cv::INTER_NEAREST_EXACT},
                                                       {"linear", cv::INTER_LINEAR},
                                                       {"area", cv::INTER_AREA}};

const std::pair<const char*, libyuv::FilterMode> kFilters[] = {
    {"none", libyuv::kFilterNone},
    {"linear", libyuv::kFilterLinear},
    {"bilinear", libyuv::kFilterBilinear},
    {"box", libyuv::kFilterBox}};

void registerImageCases(const SweepPoint& point, int channels) {
    const cv::Size sourceSize(point.width, point.height);
    const cv::Size targetSize = computeTargetSize(point.width, point.height, point.percent);
    const ImageShape source = gapFree(sourceSize, channels);
    const ImageShape target = gapFree(targetSize, channels);
    const std::string kind = "image" + std::to_string(channels);
    const auto name = [&](const std::string& contender) {
        return kind + "/" + contender + "/" + sizeName(sourceSize) + "/" +
               std::to_string(point.percent);
    };
    const std::int64_t bytes = std::int64_t{targetSize.width} * targetSize.height * channels;
    for (const std::string& variant : imageVariants()) {
        timeCase(benchmark::RegisterBenchmark(name("scaleImage:" + variant).c_str(), scaleImageWith,
                                              variant, source, target),
                 bytes);
    }
    for (const auto& [interpolationName, interpolation] : kInterpolations) {
        timeCase(benchmark::RegisterBenchmark(
                     name(std::string("cv::resize:") + interpolationName).c_str(), cvResizeWith,
                     interpolation, source, target),
                 bytes);
    }
    if (libyuvFor(channels) != nullptr) {
        for (const auto& [filterName, filter] : kFilters) {
            timeCase(benchmark::RegisterBenchmark(name(std::string("libyuv:") + filterName).c_str(),
                                                  libyuvWith, filter, source, target),
                     bytes);
        }
    }
    timeCase(benchmark::RegisterBenchmark(name("memcpy").c_str(), memcpyTarget, target), bytes);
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
constexpr int kBandRows = 32;  // target rows per band, as in the threads/ cases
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
