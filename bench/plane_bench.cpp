// One 8-bit plane scaled by every contender over the sweep of sizes and percentages: the
// project's scalePlane in every variant, cv::resize, libyuv::ScalePlane, and a memcpy of the
// output plane as the floor. Names: plane/<contender>/<width>x<height>/<percent>.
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
#include "sweep.hpp"
#include "test_images.hpp"
#include "variant_choice.hpp"
#include "variants.hpp"

namespace bench {

namespace {

struct PlaneCase {
    cv::Mat sourceBlock, targetBlock;  // the memory source and target lie in
    cv::Mat source, target;
};

PlaneCase planeCase(const SweepPoint& point) {
    PlaneCase c;
    c.source = pageAlignedPlane({point.width, point.height}, c.sourceBlock);
    testImage(point.width, point.height, 1).copyTo(c.source);
    c.target = pageAlignedPlane(computeTargetSize(point.width, point.height, point.percent),
                                c.targetBlock);
    return c;
}

void reportBytes(benchmark::State& state, const cv::Mat& target) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(target.total()));
}

void scalePlaneWith(benchmark::State& state, const std::string& variant, SweepPoint point) {
    if (!selectVariant(state, variant)) {
        return;
    }
    PlaneCase c = planeCase(point);
    for (auto _ : state) {
        scaling::scalePlane(c.target.data, c.source.data, c.source.cols, c.source.rows,
                            c.target.cols, c.target.rows, 0.5f);
        benchmark::DoNotOptimize(c.target.data);
        benchmark::ClobberMemory();
    }
    reportBytes(state, c.target);
    restoreVariant();
}

void cvResizeWith(benchmark::State& state, int interpolation, SweepPoint point) {
    PlaneCase c = planeCase(point);
    for (auto _ : state) {
        cv::resize(c.source, c.target, c.target.size(), 0, 0, interpolation);
        benchmark::DoNotOptimize(c.target.data);
        benchmark::ClobberMemory();
    }
    reportBytes(state, c.target);
}

void libyuvWith(benchmark::State& state, libyuv::FilterMode filter, SweepPoint point) {
    PlaneCase c = planeCase(point);
    for (auto _ : state) {
        libyuv::ScalePlane(c.source.data, c.source.cols, c.source.cols, c.source.rows,
                           c.target.data, c.target.cols, c.target.cols, c.target.rows, filter);
        benchmark::DoNotOptimize(c.target.data);
        benchmark::ClobberMemory();
    }
    reportBytes(state, c.target);
}

// The floor: copying a plane of the output's size from another buffer.
void memcpyOutput(benchmark::State& state, SweepPoint point) {
    PlaneCase c = planeCase(point);
    cv::Mat fromBlock;
    const cv::Mat from = pageAlignedPlane(c.target.size(), fromBlock);
    testImage(c.target.cols, c.target.rows, 1).copyTo(from);
    for (auto _ : state) {
        std::memcpy(c.target.data, from.data, c.target.total());
        benchmark::DoNotOptimize(c.target.data);
        benchmark::ClobberMemory();
    }
    reportBytes(state, c.target);
}

std::string caseName(const std::string& contender, const SweepPoint& point) {
    return "plane/" + contender + "/" + std::to_string(point.width) + "x" +
           std::to_string(point.height) + "/" + std::to_string(point.percent);
}

}  // namespace

void registerPlaneBenchmarks() {
    for (const SweepPoint& point : sweepPoints()) {
        for (const auto& variant : scaling::detail::availableVariants()) {
            benchmark::RegisterBenchmark(caseName("scalePlane:" + variant.name, point).c_str(),
                                         scalePlaneWith, variant.name, point);
        }
        const std::pair<const char*, int> interpolations[] = {
            {"nearest", cv::INTER_NEAREST}, {"linear", cv::INTER_LINEAR}, {"area", cv::INTER_AREA}};
        for (const auto& [name, interpolation] : interpolations) {
            benchmark::RegisterBenchmark(caseName(std::string("cv::resize:") + name, point).c_str(),
                                         cvResizeWith, interpolation, point);
        }
        const std::pair<const char*, libyuv::FilterMode> filters[] = {
            {"none", libyuv::kFilterNone},
            {"bilinear", libyuv::kFilterBilinear},
            {"box", libyuv::kFilterBox}};
        for (const auto& [name, filter] : filters) {
            benchmark::RegisterBenchmark(caseName(std::string("libyuv:") + name, point).c_str(),
                                         libyuvWith, filter, point);
        }
        benchmark::RegisterBenchmark(caseName("memcpy", point).c_str(), memcpyOutput, point);
    }
}

}  // namespace bench
