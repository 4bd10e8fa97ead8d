// SPDX-License-Identifier: MIT
// One 8-bit plane scaled by every contender over the sweep of sizes and percentages: the
// project's scalePlane in every variant, the peers (cv::resize nearest, linear and area,
// libyuv::ScalePlane none, linear, bilinear and box), and a memcpy of the output plane as the
// floor. Names: plane/<contender>/<width>x<height>/<percent>, the planes warm (the same ones every
// pass, so in the cache as a repeated call finds them), and plane-cold/.../manual_time, the same
// planes dropped from the caches before every pass (as a decoder's fresh frame comes). The same
// contenders scale in height only, warm, every sweep source to 75, 125, 150 and 200 % of its
// height, 1920 x 1080 to 1920 x 540, and to 1920 x 1620 beside the target 4 samples wider:
// vertical/<contender>/<width>x<height>/<target width>x<target height>.
#include <benchmark/benchmark.h>
#include <libyuv/scale.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "cache_flush.hpp"
#include "dispatch/variants.hpp"
#include "frame_pipeline.hpp"
#include "page_aligned.hpp"
#include "plan/strategy.hpp"
#include "scaling/scaling.hpp"
#include "support/plane_sizes.hpp"
#include "support/variant_switch.hpp"
#include "sweep.hpp"
#include "test_images.hpp"

namespace bench {

namespace {

using testsupport::PlaneSizes;

enum class Cache { warm, cold };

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

// Times pass warm, or cold with every plane it reads or writes (planes) dropped from the caches
// first.
template <typename Pass>
void timePlanePasses(benchmark::State& state, Cache cache,
                     std::initializer_list<const cv::Mat*> planes, Pass pass) {
    if (cache == Cache::warm) {
        timePasses(state, pass);
        return;
    }
    if (!kCanFlushCaches) {
        state.SkipWithError("no cache flush on this processor");
        return;
    }
    timeColdPasses(
        state,
        [&] {
            for (const cv::Mat* plane : planes)
                flushFromCaches(plane->data, plane->total() * plane->elemSize());
        },
        pass);
}

void reportBytes(benchmark::State& state, const cv::Mat& target) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(target.total()));
}

void scalePlaneWith(benchmark::State& state, Cache cache, const std::string& variant,
                    PlaneSizes sizes) {
    const testsupport::ScopedVariant chosen(variant);
    if (!chosen) {
        state.SkipWithError("variant not available");
        return;
    }
    // Which form the case takes, printed beside it.
    state.SetLabel(scaling::detail::describeStrategy(scaling::detail::strategyFor(
        scaling::detail::currentVariant().kernels(),
        {sizes.sourceWidth, sizes.sourceHeight, sizes.targetWidth, sizes.targetHeight, 1, 1},
        scaling::kIntendedMidpoint, scaling::detail::Entry::image)));
    PlaneCase c = planeCase(sizes);
    timePlanePasses(state, cache, {&c.source, &c.target}, [&] {
        scaling::scalePlane(c.target.data, c.source.data, c.source.cols, c.source.rows,
                            c.target.cols, c.target.rows, scaling::kIntendedMidpoint);
        benchmark::DoNotOptimize(c.target.data);
    });
    reportBytes(state, c.target);
}

void cvResizeWith(benchmark::State& state, Cache cache, int interpolation, PlaneSizes sizes) {
    PlaneCase c = planeCase(sizes);
    timePlanePasses(state, cache, {&c.source, &c.target}, [&] {
        cv::resize(c.source, c.target, c.target.size(), 0, 0, interpolation);
        benchmark::DoNotOptimize(c.target.data);
    });
    reportBytes(state, c.target);
}

void libyuvWith(benchmark::State& state, Cache cache, libyuv::FilterMode filter, PlaneSizes sizes) {
    PlaneCase c = planeCase(sizes);
    timePlanePasses(state, cache, {&c.source, &c.target}, [&] {
        libyuv::ScalePlane(c.source.data, c.source.cols, c.source.cols, c.source.rows,
                           c.target.data, c.target.cols, c.target.cols, c.target.rows, filter);
        benchmark::DoNotOptimize(c.target.data);
    });
    reportBytes(state, c.target);
}

// The floor: copying a plane of the output's size from another buffer.
void memcpyOutput(benchmark::State& state, Cache cache, PlaneSizes sizes) {
    PlaneCase c = planeCase(sizes);
    cv::Mat fromBlock;
    const cv::Mat from = pageAlignedPlane(c.target.size(), fromBlock);
    testImage(c.target.cols, c.target.rows, 1).copyTo(from);
    timePlanePasses(state, cache, {&from, &c.target}, [&] {
        std::memcpy(c.target.data, from.data, c.target.total());
        benchmark::DoNotOptimize(c.target.data);
    });
    reportBytes(state, c.target);
}

// Every contender at one pair of sizes, under kind/<contender>/<size>, warm or cold.
void registerContenders(const std::string& kind, Cache cache, const PlaneSizes& sizes,
                        const std::string& size) {
    const auto name = [&](const std::string& contender) {
        return kind + "/" + contender + "/" + size;
    };
    const auto bytes = static_cast<std::int64_t>(sizes.targetSamples());
    // The cold passes time themselves, the flush between them left out.
    const auto timed = [&](benchmark::internal::Benchmark* b, std::int64_t bytesWritten) {
        bench::timeCase(cache == Cache::cold ? b->UseManualTime() : b, bytesWritten);
    };
    for (const auto& variant : scaling::detail::availableVariants()) {
        timed(benchmark::RegisterBenchmark(name("scalePlane:" + std::string(variant.name)).c_str(),
                                           scalePlaneWith, cache, std::string(variant.name), sizes),
              bytes);
    }
    const std::pair<const char*, int> interpolations[] = {
        {"nearest", cv::INTER_NEAREST}, {"linear", cv::INTER_LINEAR}, {"area", cv::INTER_AREA}};
    for (const auto& [interpolationName, interpolation] : interpolations) {
        timed(benchmark::RegisterBenchmark(
                  name(std::string("cv::resize:") + interpolationName).c_str(), cvResizeWith, cache,
                  interpolation, sizes),
              bytes);
    }
    const std::pair<const char*, libyuv::FilterMode> filters[] = {
        {"none", libyuv::kFilterNone},
        {"linear", libyuv::kFilterLinear},
        {"bilinear", libyuv::kFilterBilinear},
        {"box", libyuv::kFilterBox}};
    for (const auto& [filterName, filter] : filters) {
        timed(benchmark::RegisterBenchmark(name(std::string("libyuv:") + filterName).c_str(),
                                           libyuvWith, cache, filter, sizes),
              bytes);
    }
    timed(benchmark::RegisterBenchmark(name("memcpy").c_str(), memcpyOutput, cache, sizes), bytes);
}

std::string sizeName(const cv::Size& size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

}  // namespace

void registerPlaneBenchmarks() {
    for (const auto& [kind, cache] :
         {std::pair{"plane", Cache::warm}, {"plane-cold", Cache::cold}}) {
        for (const SweepPoint& point : sweepPoints()) {
            registerContenders(
                kind, cache, sizesOf(point),
                sizeName({point.width, point.height}) + "/" + std::to_string(point.percent));
        }
    }
    const auto registerVertical = [](const cv::Size& source, const cv::Size& target) {
        registerContenders("vertical", Cache::warm,
                           {source.width, source.height, target.width, target.height},
                           sizeName(source) + "/" + sizeName(target));
    };
    for (const auto& [width, height] : kSweepSources) {
        for (const int percent : {75, 125, 150, 200}) {
            registerVertical({width, height}, {width, height * percent / 100});
        }
    }
    registerVertical({1920, 1080}, {1924, 1620});
    // Half the height: every other row kept, or two averaged.
    registerVertical({1920, 1080}, {1920, 540});
}

}  // namespace bench
