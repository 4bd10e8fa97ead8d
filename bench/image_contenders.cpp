// SPDX-License-Identifier: MIT
#include "image_contenders.hpp"

#include <libyuv/scale_argb.h>
#include <libyuv/scale_uv.h>

#include <cstring>
#include <map>
#include <opencv2/imgproc.hpp>
#include <tuple>

#include "dispatch/variants.hpp"
#include "page_aligned.hpp"
#include "scaling/scaling.hpp"
#include "support/variant_switch.hpp"
#include "sweep.hpp"
#include "test_images.hpp"

namespace bench {

namespace {

// What a target holds before it is written, and what a source holds past its rows.
constexpr int kUnwritten = 0xA5;

struct ImageCase {
    ImageCase(const ImageShape& source, const ImageShape& target)
        : source(sourceImage(source)),
          target(pageAlignedImage(target.size, target.channels, target.stride, targetBlock)) {}
    cv::Mat targetBlock;
    const cv::Mat& source;
    cv::Mat target;
};

// ScalePlane returns nothing; the others an error code the benchmark has no use for.
int libyuvScalePlane(const std::uint8_t* from, int fromStride, int fromWidth, int fromHeight,
                     std::uint8_t* to, int toStride, int toWidth, int toHeight,
                     libyuv::FilterMode filter) {
    libyuv::ScalePlane(from, fromStride, fromWidth, fromHeight, to, toStride, toWidth, toHeight,
                       filter);
    return 0;
}

}  // namespace

void reportBytes(benchmark::State& state, const cv::Mat& target) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(target.total() * target.elemSize()));
}

void timeScaleImage(benchmark::State& state, const scaling::TargetImage& to,
                    const scaling::SourceImage& from, cv::Mat& target) {
    // scaleImage writes nothing for arguments it refuses, which would time as the fastest case.
    target.setTo(cv::Scalar::all(kUnwritten));
    scaling::scaleImage(to, from, scaling::kIntendedMidpoint);
    if (cv::countNonZero(target.reshape(1) != kUnwritten) == 0) {
        state.SkipWithError("scaleImage wrote nothing");
        return;
    }
    timePasses(state, [&] {
        scaling::scaleImage(to, from, scaling::kIntendedMidpoint);
        benchmark::DoNotOptimize(target.data);
    });
    reportBytes(state, target);
}

const std::pair<const char*, int> kInterpolations[4] = {{"nearest", cv::INTER_NEAREST},
                                                        {"nearest-exact", cv::INTER_NEAREST_EXACT},
                                                        {"linear", cv::INTER_LINEAR},
                                                        {"area", cv::INTER_AREA}};

const std::pair<const char*, libyuv::FilterMode> kFilters[4] = {
    {"none", libyuv::kFilterNone},
    {"linear", libyuv::kFilterLinear},
    {"bilinear", libyuv::kFilterBilinear},
    {"box", libyuv::kFilterBox}};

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

scaling::SourceImage sourceOf(const cv::Mat& m, bool bottomUp) {
    const auto step = static_cast<std::ptrdiff_t>(m.step);
    if (bottomUp)
        return {m.ptr<std::uint8_t>(m.rows - 1), m.cols, m.rows, m.channels(), -step};
    return {m.data, m.cols, m.rows, m.channels(), step};
}

scaling::TargetImage targetOf(cv::Mat& m, bool bottomUp) {
    const auto step = static_cast<std::ptrdiff_t>(m.step);
    if (bottomUp)
        return {m.ptr<std::uint8_t>(m.rows - 1), m.cols, m.rows, m.channels(), -step};
    return {m.data, m.cols, m.rows, m.channels(), step};
}

std::string sizeName(const cv::Size& size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

std::vector<std::string> imageVariants() {
    std::vector<std::string> names = {std::string(scaling::detail::startVariant().name)};
    for (const auto& variant : scaling::detail::availableVariants()) {
        if (variant.name == "AVX2" && variant.name != names.front())
            names.emplace_back(variant.name);
    }
    return names;
}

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

void scaleImageWith(benchmark::State& state, const std::string& variant, ImageShape source,
                    ImageShape target) {
    const testsupport::ScopedVariant chosen(variant);
    if (!chosen) {
        state.SkipWithError("variant not available");
        return;
    }
    ImageCase c(source, target);
    timeScaleImage(state, targetOf(c.target), sourceOf(c.source), c.target);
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

void registerPeerCases(const std::string& kind, const std::string& suffix, int channels,
                       cv::Size source, cv::Size target, const std::vector<std::string>& variants) {
    const auto name = [&](const std::string& contender) {
        return kind + "/" + contender + "/" + suffix;
    };
    const ImageShape from = gapFree(source, channels);
    const ImageShape to = gapFree(target, channels);
    const std::int64_t bytes = std::int64_t{target.width} * target.height * channels;
    for (const std::string& variant : variants) {
        timeCase(channels == 1
                     ? benchmark::RegisterBenchmark(name("scalePlane:" + variant).c_str(),
                                                    scalePlaneWith, variant, source, target)
                     : benchmark::RegisterBenchmark(name("scaleImage:" + variant).c_str(),
                                                    scaleImageWith, variant, from, to),
                 bytes);
    }
    for (const auto& [interpolationName, interpolation] : kInterpolations) {
        timeCase(benchmark::RegisterBenchmark(
                     name(std::string("cv::resize:") + interpolationName).c_str(), cvResizeWith,
                     interpolation, from, to),
                 bytes);
    }
    if (libyuvFor(channels) != nullptr) {
        for (const auto& [filterName, filter] : kFilters) {
            timeCase(benchmark::RegisterBenchmark(name(std::string("libyuv:") + filterName).c_str(),
                                                  libyuvWith, filter, from, to),
                     bytes);
        }
    }
}

}  // namespace bench
