// SPDX-License-Identifier: MIT
// The contenders on interleaved images, shared by the image sweep and the cases of given sizes:
// ours (scaleImage; scalePlane for one gap-free channel), cv::resize with four interpolations on
// CV_8UC<channels>, libyuv's scaler for the channel count with its four filters, and a memcpy of
// the target's bytes. Each times its passes with timePasses and reports the target's bytes.
#pragma once

#include <benchmark/benchmark.h>
#include <libyuv/scale.h>

#include <cstddef>
#include <cstdint>
#include <opencv2/core.hpp>
#include <string>
#include <utility>
#include <vector>

#include "scaling/image.hpp"

namespace bench {

struct ImageShape {
    cv::Size size;
    int channels;
    std::size_t stride;  // bytes
};

inline ImageShape gapFree(cv::Size size, int channels) {
    return {size, channels, static_cast<std::size_t>(size.width) * channels};
}

// The source of a shape, made once for the whole run (made afresh for each repetition, the 4K
// ones would cost more than the passes timed), its padding set too.
const cv::Mat& sourceImage(const ImageShape& shape);

// The rows of m top-down, or bottom-up: data at the last row in memory, the stride negative.
scaling::SourceImage sourceOf(const cv::Mat& m, bool bottomUp = false);
scaling::TargetImage targetOf(cv::Mat& m, bool bottomUp = false);

std::string sizeName(const cv::Size& size);

// The variant the library starts on, and AVX2 beside it where that is another this processor
// runs: the variant most machines without AVX-512 run.
std::vector<std::string> imageVariants();

// libyuv's scaler for the channel count (ScalePlane, UVScale or ARGBScale, all of one
// signature), null for 3 channels, which libyuv does not scale.
using LibyuvScale = int (*)(const std::uint8_t*, int, int, int, std::uint8_t*, int, int, int,
                            libyuv::FilterMode);
LibyuvScale libyuvFor(int channels);

extern const std::pair<const char*, int> kInterpolations[4];
extern const std::pair<const char*, libyuv::FilterMode> kFilters[4];

// The bytes of target per pass, for the report.
void reportBytes(benchmark::State& state, const cv::Mat& target);
// scaleImage from `from` into `to` (which describes target) timed, or the case skipped where it
// writes nothing (refused arguments would time as the fastest case).
void timeScaleImage(benchmark::State& state, const scaling::TargetImage& to,
                    const scaling::SourceImage& from, cv::Mat& target);

void scaleImageWith(benchmark::State& state, const std::string& variant, ImageShape source,
                    ImageShape target);
void scalePlaneWith(benchmark::State& state, const std::string& variant, cv::Size source,
                    cv::Size target);
void cvResizeWith(benchmark::State& state, int interpolation, ImageShape source, ImageShape target);
void libyuvWith(benchmark::State& state, libyuv::FilterMode filter, ImageShape source,
                ImageShape target);
void memcpyTarget(benchmark::State& state, ImageShape target);

// Ours in each of variants (scalePlane for one channel, scaleImage for more) and every peer for
// the channel count, gap-free, under <kind>/<contender>/<suffix>; each case timed by timeCase.
void registerPeerCases(const std::string& kind, const std::string& suffix, int channels,
                       cv::Size source, cv::Size target, const std::vector<std::string>& variants);

}  // namespace bench
