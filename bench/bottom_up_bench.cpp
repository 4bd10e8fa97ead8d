// SPDX-License-Identifier: MIT
// Rows stored bottom-up (as a DIB holds them) against the same rows top-down: 4096 x 2160 of one
// channel and of four to 99 % and 175 %, one thread. Ours is scaleImage in the start variant with
// both images top-down, both bottom-up (negative strides), and the source alone bottom-up, which
// is what libyuv does with a negative source height; libyuv (ScalePlane, ARGBScale; none, linear,
// bilinear, box) top-down and with its source bottom-up beside it, to show what the memory itself
// charges for rows read backwards; and the same for the height alone scaled to 50 and 175 %. Names:
// bottomup<channels>/<contender>:<top-down|bottom-up|source-bottom-up>/4096x2160/<percent>,
// bottomup-height<channels>/<contender>:<order>/4096x2160/<target width>x<target height>.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dispatch/variants.hpp"
#include "frame_pipeline.hpp"
#include "image_contenders.hpp"
#include "page_aligned.hpp"
#include "scaling/scaling.hpp"
#include "support/variant_switch.hpp"
#include "sweep.hpp"

namespace bench {

namespace {

constexpr int kWidth = 4096, kHeight = 2160;

struct RowOrder {
    const char* name;
    bool sourceUp;
    bool targetUp;
};

constexpr RowOrder kOrders[] = {
    {"top-down", false, false}, {"bottom-up", true, true}, {"source-bottom-up", true, false}};

struct Images {
    Images(cv::Size source, cv::Size target, int channels)
        : source(sourceImage(gapFree(source, channels))),
          target(pageAlignedImage(target, channels, std::size_t{1} * target.width * channels,
                                  targetBlock)) {}
    const cv::Mat& source;
    cv::Mat targetBlock;
    cv::Mat target;
};

void scaleImageIn(benchmark::State& state, const std::string& variant, RowOrder order,
                  cv::Size source, cv::Size target, int channels) {
    const testsupport::ScopedVariant chosen(variant);
    if (!chosen) {
        state.SkipWithError("variant not available");
        return;
    }
    Images c(source, target, channels);
    timeScaleImage(state, targetOf(c.target, order.targetUp), sourceOf(c.source, order.sourceUp),
                   c.target);
}

// libyuv turns its source over for a negative source height; it has no form for the target.
void libyuvIn(benchmark::State& state, libyuv::FilterMode filter, RowOrder order, cv::Size source,
              cv::Size target, int channels) {
    Images c(source, target, channels);
    const LibyuvScale scale = libyuvFor(channels);
    const int sourceHeight = order.sourceUp ? -c.source.rows : c.source.rows;
    timePasses(state, [&] {
        scale(c.source.data, static_cast<int>(c.source.step), c.source.cols, sourceHeight,
              c.target.data, static_cast<int>(c.target.step), c.target.cols, c.target.rows, filter);
        benchmark::DoNotOptimize(c.target.data);
    });
    reportBytes(state, c.target);
}

}  // namespace

void registerBottomUpBenchmarks() {
    const std::string variant(scaling::detail::startVariant().name);
    const cv::Size source(kWidth, kHeight);
    struct Shape {
        const char* kind;
        cv::Size target;
        std::string last;  // the name's last part
    };
    std::vector<Shape> shapes;
    for (int percent : {99, 175})
        shapes.push_back(
            {"bottomup", computeTargetSize(kWidth, kHeight, percent), std::to_string(percent)});
    for (int percent : {50, 175}) {
        const cv::Size target(kWidth, kHeight * percent / 100);
        shapes.push_back({"bottomup-height", target, sizeName(target)});
    }
    for (int channels : {1, 4}) {
        for (const Shape& shape : shapes) {
            const cv::Size target = shape.target;
            const std::int64_t bytes = std::int64_t{1} * target.area() * channels;
            const auto name = [&](const std::string& contender, const RowOrder& order) {
                return shape.kind + std::to_string(channels) + "/" + contender + ":" + order.name +
                       "/" + sizeName(source) + "/" + shape.last;
            };
            for (const RowOrder& order : kOrders) {
                timeCase(benchmark::RegisterBenchmark(name("scaleImage:" + variant, order).c_str(),
                                                      scaleImageIn, variant, order, source, target,
                                                      channels),
                         bytes);
            }
            for (const auto& [filterName, filter] : kFilters) {
                for (const RowOrder& order : {kOrders[0], kOrders[2]}) {
                    timeCase(benchmark::RegisterBenchmark(
                                 name(std::string("libyuv:") + filterName, order).c_str(), libyuvIn,
                                 filter, order, source, target, channels),
                             bytes);
                }
            }
        }
    }
}

}  // namespace bench
