// SPDX-License-Identifier: MIT
// 16-bit samples: one gap-free plane and images of 2 and 4 interleaved channels, scaled by every
// contender at 1920 x 1080 and 3840 x 2160 over the sweep's percentages (the 4K enlargements past
// 250 % left out, as in the 8-bit image sweep), one thread:
//   sample16c<channels>/<contender>/<width>x<height>/<percent>: ours (scalePlane on 16-bit samples
//     for one channel, scaleImage on SourceImage16 for more), cv::resize nearest, nearest-exact,
//     linear and area on CV_16UC<channels>, libyuv ScalePlane_16 (1 channel) and UVScale_16 (2)
//     none, linear, bilinear and box. libyuv has no 16-bit scaler of 4 channels (scale_argb.h has
//     ARGBScale on 8-bit samples only), so 4 channels are set against cv::resize alone.
// The same contenders in height alone, 1920 x 1080 to 1920 x 540 and 1920 x 1620:
//   sample16v<channels>/<contender>/1920x1080/<target width>x<target height>.
// And the same cases at 640 x 480 to 50 %, for the smoke test only.
#include <benchmark/benchmark.h>
#include <libyuv/scale.h>
#include <libyuv/scale_uv.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <tuple>

#include "frame_pipeline.hpp"
#include "image_contenders.hpp"
#include "page_aligned.hpp"
#include "scaling/image.hpp"
#include "scaling/scaling.hpp"
#include "sweep.hpp"
#include "test_images.hpp"

namespace bench {

namespace {

// What a target holds before it is written, and what a source holds past its samples.
constexpr std::uint16_t kUnwritten16 = 0xA5A5;

cv::Mat pageAligned16(cv::Size size, int channels, cv::Mat& block) {
    const std::size_t stride = std::size_t{2} * static_cast<std::size_t>(size.width) * channels;
    block.create(1, static_cast<int>(stride * static_cast<std::size_t>(size.height)) + kPage,
                 CV_8UC1);
    const auto address = reinterpret_cast<std::uintptr_t>(block.data);
    const auto skip = static_cast<std::size_t>((kPage - address % kPage) % kPage);
    return cv::Mat(size, CV_16UC(channels), block.data + skip, stride);
}

// The 8-bit test image spread over the whole 16-bit range, with low bits that differ from sample
// to sample, so that no blend is of equal halves by accident. Made once for the run.
const cv::Mat& source16(cv::Size size, int channels) {
    static std::map<std::tuple<int, int, int>, std::pair<cv::Mat, cv::Mat>> made;
    auto& [block, image] = made[{size.width, size.height, channels}];
    if (image.empty()) {
        image = pageAligned16(size, channels, block);
        std::memset(block.data, 0xA5, block.total());
        testImage(size.width, size.height, channels).convertTo(image, CV_16U, 257.0);
        std::uint32_t state = 0x2545F491u;
        for (int y = 0; y < size.height; ++y) {
            std::uint16_t* row = image.ptr<std::uint16_t>(y);
            for (int x = 0; x < size.width * channels; ++x) {
                state = state * 1664525u + 1013904223u;
                row[x] = static_cast<std::uint16_t>(row[x] ^ (state >> 26));
            }
        }
    }
    return image;
}

struct Case16 {
    Case16(cv::Size source, cv::Size target, int channels)
        : source(source16(source, channels)), target(pageAligned16(target, channels, block)) {
        this->target.setTo(cv::Scalar::all(kUnwritten16));
    }
    bool written() const { return cv::countNonZero(target.reshape(1) != kUnwritten16) > 0; }
    cv::Mat block;
    const cv::Mat& source;
    cv::Mat target;
};

using Pass = void (*)(Case16&, int);

void ours(Case16& c, int) {
    if (c.source.channels() == 1) {
        scaling::scalePlane(c.target.ptr<std::uint16_t>(), c.source.ptr<std::uint16_t>(),
                            c.source.cols, c.source.rows, c.target.cols, c.target.rows,
                            scaling::kIntendedMidpoint);
        return;
    }
    const scaling::SourceImage16 from{c.source.ptr<std::uint16_t>(), c.source.cols, c.source.rows,
                                      c.source.channels(),
                                      static_cast<std::ptrdiff_t>(c.source.step)};
    const scaling::TargetImage16 to{c.target.ptr<std::uint16_t>(), c.target.cols, c.target.rows,
                                    c.target.channels(),
                                    static_cast<std::ptrdiff_t>(c.target.step)};
    scaling::scaleImage(to, from, scaling::kIntendedMidpoint);
}

void cvResize16(Case16& c, int interpolation) {
    cv::resize(c.source, c.target, c.target.size(), 0, 0, interpolation);
}

// libyuv's strides are in samples on its 16-bit scalers.
void libyuv16(Case16& c, int filter) {
    const auto mode = static_cast<libyuv::FilterMode>(filter);
    const int fromStride = static_cast<int>(c.source.step / 2);
    const int toStride = static_cast<int>(c.target.step / 2);
    if (c.source.channels() == 1) {
        libyuv::ScalePlane_16(c.source.ptr<std::uint16_t>(), fromStride, c.source.cols,
                              c.source.rows, c.target.ptr<std::uint16_t>(), toStride, c.target.cols,
                              c.target.rows, mode);
    } else {
        libyuv::UVScale_16(c.source.ptr<std::uint16_t>(), fromStride, c.source.cols, c.source.rows,
                           c.target.ptr<std::uint16_t>(), toStride, c.target.cols, c.target.rows,
                           mode);
    }
}

void run16(benchmark::State& state, Pass pass, int argument, cv::Size source, cv::Size target,
           int channels) {
    Case16 c(source, target, channels);
    // A contender that writes nothing (refused arguments; UVScale_16 declines some filters) would
    // time as the fastest case.
    pass(c, argument);
    if (!c.written()) {
        state.SkipWithError("wrote nothing");
        return;
    }
    timePasses(state, [&] {
        pass(c, argument);
        benchmark::DoNotOptimize(c.target.data);
    });
    reportBytes(state, c.target);
}

// The contenders from sourceSize to targetSize, named prefix/<contender>/<source>/label.
void registerCases(const std::string& prefix, const cv::Size sourceSize, const cv::Size targetSize,
                   const std::string& label, int channels) {
    const auto name = [&](const std::string& contender) {
        return prefix + std::to_string(channels) + "/" + contender + "/" + sizeName(sourceSize) +
               "/" + label;
    };
    // Under --sweep-timing, 3 repetitions of at least 5 ms each (what the dated table in
    // docs/performance.md were measured with), not timeCase's 5-20: timeCase's counts would add
    // many minutes to scripts/bench.
    const auto add = [&](const std::string& contender, Pass pass, int argument) {
        benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(
            name(contender).c_str(), run16, pass, argument, sourceSize, targetSize, channels);
        if (sweepTiming())
            b->Repetitions(3)->MinTime(0.005);
    };
    add(channels == 1 ? "scalePlane" : "scaleImage", ours, 0);
    for (const auto& [interpolationName, interpolation] : kInterpolations)
        add(std::string("cv::resize:") + interpolationName, cvResize16, interpolation);
    if (channels <= 2) {
        for (const auto& [filterName, filter] : kFilters)
            add(std::string("libyuv:") + filterName, libyuv16, filter);
    }
}

}  // namespace

void registerSample16Benchmarks() {
    std::vector<SweepPoint> points{{640, 480, 50}};
    for (const SweepPoint& point : sweepPoints()) {
        if ((point.width == 1920 || point.width == 3840) &&
            !(point.width == 3840 && point.percent > 250))
            points.push_back(point);
    }
    for (const SweepPoint& point : points) {
        const cv::Size source(point.width, point.height);
        const cv::Size target = computeTargetSize(point.width, point.height, point.percent);
        for (int channels : {1, 2, 4})
            registerCases("sample16c", source, target, std::to_string(point.percent), channels);
    }
    const cv::Size hd(1920, 1080);
    for (const cv::Size target : {cv::Size(1920, 540), cv::Size(1920, 1620)}) {
        for (int channels : {1, 2, 4})
            registerCases("sample16v", hd, target, sizeName(target), channels);
    }
}

}  // namespace bench
