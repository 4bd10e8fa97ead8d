// SPDX-License-Identifier: MIT
// One 8-bit plane scaled by every contender over the sweep of sizes and percentages: the
// project's scalePlane in every variant, the peers (cv::resize nearest, linear and area,
// libyuv::ScalePlane none, linear, bilinear and box), and a memcpy of the output plane as the
// floor. Names: plane/<contender>/<width>x<height>/<percent>. The same contenders scale in height
// only, 1920 x 1080 to 1920 x 1620, beside the target 4 samples wider:
// vertical/<contender>/1920x1080/<target width>x<target height>.
#include <benchmark/benchmark.h>
#include <libyuv/scale.h>

#include <cstdint>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "frame_pipeline.hpp"
#include "page_aligned.hpp"
#include "scaling/scaling.hpp"
#include "support/plane_sizes.hpp"
#include "support/variant_switch.hpp"
#include "sweep.hpp"
#include "test_images.hpp"
#include "variants.hpp"

namespace bench {

namespace {

using testsupport::PlaneSizes;

struct PlaneCase {
    cv::Mat sourceBlock, targetBlock;  // the memory source and target lie in
    cv::Mat source, target;
};

PlaneSizes sizesOf(const SweepPoint& point) {
    const cv::Size target = computeTargetSize(point.width, point.height, point.percent);
    return {point.width, point.height, target.width, target.height};
}

// A source and a target plane of the sizes given.
PlaneCase planeCase(const PlaneSizes& sizes) {
    PlaneCase c;
    c.source = pageAlignedPlane({sizes.sourceWidth, sizes.sourceHeight}, c.sourceBlock);
    testImage(sizes.sourceWidth, sizes.sourceHeight, 1).copyTo(c.source);
    c.target = pageAlignedPlane({sizes.targetWidth, sizes.targetHeight}, c.targetBlock);
    return c;
}

void reportBytes(benchmark::State& state, const cv::Mat& target) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(target.total()));
}

void scalePlaneWith(benchmark::State& state, const std::string& variant, PlaneSizes sizes) {
    const testsupport::ScopedVariant chosen(variant);
    if (!chosen) {
        state.SkipWithError("variant not available");
        return;
    }
    PlaneCase c = planeCase(sizes);
    timePasses(state, [&] {
        scaling::scalePlane(c.target.data, c.source.data, c.source.cols, c.source.rows,
                            c.target.cols, c.target.rows, 0.5f);
        benchmark::DoNotOptimize(c.target.data);
    });
    reportBytes(state, c.target);
}

void cvResizeWith(benchmark::State& state, int interpolation, PlaneSizes sizes) {
    PlaneCase c = planeCase(sizes);
    timePasses(state, [&] {
        cv::resize(c.source, c.target, c.target.size(), 0, 0, interpolation);
        benchmark::DoNotOptimize(c.target.data);
    });
    reportBytes(state, c.target);
}

void libyuvWith(benchmark::State& state, libyuv::FilterMode filter, PlaneSizes sizes) {
    PlaneCase c = planeCase(sizes);
    timePasses(state, [&] {
        libyuv::ScalePlane(c.source.data, c.source.cols, c.source.cols, c.source.rows,
                           c.target.data, c.target.cols, c.target.cols, c.target.rows, filter);
        benchmark::DoNotOptimize(c.target.data);
    });
    reportBytes(state, c.target);
}

// The floor: copying a plane of the output's size from another buffer.
void memcpyOutput(benchmark::State& state, PlaneSizes sizes) {
    PlaneCase c = planeCase(sizes);
    cv::Mat fromBlock;
    const cv::Mat from = pageAlignedPlane(c.target.size(), fromBlock);
    testImage(c.target.cols, c.target.rows, 1).copyTo(from);
    timePasses(state, [&] {
        std::memcpy(c.target.data, from.data, c.target.total());
        benchmark::DoNotOptimize(c.target.data);
    });
    reportBytes(state, c.target);
}

// Every contender at one pair of sizes, under kind/<contender>/<size>.
void registerContenders(const std::string& kind, const PlaneSizes& sizes, const std::string& size) {
    const auto name = [&](const std::string& contender) {
        return kind + "/" + contender + "/" + size;
    };
    const auto bytes = static_cast<std::int64_t>(sizes.targetSamples());
    for (const auto& variant : scaling::detail::availableVariants()) {
        timeCase(
            benchmark::RegisterBenchmark(name("scalePlane:" + std::string(variant.name)).c_str(),
                                         scalePlaneWith, std::string(variant.name), sizes),
            bytes);
    }
    const std::pair<const char*, int> interpolations[] = {
        {"nearest", cv::INTER_NEAREST}, {"linear", cv::INTER_LINEAR}, {"area", cv::INTER_AREA}};
    for (const auto& [interpolationName, interpolation] : interpolations) {
        timeCase(benchmark::RegisterBenchmark(
                     name(std::string("cv::resize:") + interpolationName).c_str(), cvResizeWith,
                     interpolation, sizes),
                 bytes);
    }
    const std::pair<const char*, libyuv::FilterMode> filters[] = {
        {"none", libyuv::kFilterNone},
        {"linear", libyuv::kFilterLinear},
        {"bilinear", libyuv::kFilterBilinear},
        {"box", libyuv::kFilterBox}};
    for (const auto& [filterName, filter] : filters) {
        timeCase(benchmark::RegisterBenchmark(name(std::string("libyuv:") + filterName).c_str(),
                                              libyuvWith, filter, sizes),
                 bytes);
    }
    timeCase(benchmark::RegisterBenchmark(name("memcpy").c_str(), memcpyOutput, sizes), bytes);
}

std::string sizeName(const cv::Size& size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

}  // namespace

void registerPlaneBenchmarks() {
    for (const SweepPoint& point : sweepPoints()) {
        registerContenders(
            "plane", sizesOf(point),
            sizeName({point.width, point.height}) + "/" + std::to_string(point.percent));
    }
    const cv::Size source(1920, 1080);
    for (const cv::Size target : {cv::Size(1920, 1620), cv::Size(1924, 1620)}) {
        registerContenders("vertical", {source.width, source.height, target.width, target.height},
                           sizeName(source) + "/" + sizeName(target));
    }
}

}  // namespace bench
