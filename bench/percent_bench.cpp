// SPDX-License-Identifier: MIT
// Every percentage the slider gives, on one HD source: 1920 x 1080 of one channel and of four,
// to every percentage from 1 to 100, then 101 to 500 in steps of 7 (percentages()), ours
// (scalePlane, scaleImage, in the variant the library starts on) beside every peer for the
// channel count (cv::resize nearest, nearest-exact, linear and area on CV_8UC1 and CV_8UC4,
// libyuv ScalePlane and ARGBScale none, linear, bilinear and box), one thread. Names:
// percent<channels>/<contender>/1920x1080/<percent>. Not in the smoke test: 2 x 158 points of an HD
// source, the largest targets 200 MB.
#include <string>
#include <vector>

#include "dispatch/variants.hpp"
#include "frame_pipeline.hpp"
#include "image_contenders.hpp"
#include "sweep.hpp"

namespace bench {

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

std::vector<int> percentages() {
    std::vector<int> percents;
    for (int p = 1; p <= 100; ++p)
        percents.push_back(p);
    // 101, 108, ..., 493, 500: the steps of 7 end on the slider's end.
    for (int p = 101; p <= 500; p += 7)
        percents.push_back(p);
    return percents;
}

}  // namespace

void registerPercentBenchmarks() {
    const std::vector<std::string> ours = {std::string(scaling::detail::startVariant().name)};
    for (int channels : {1, 4}) {
        for (int percent : percentages()) {
            registerPeerCases("percent" + std::to_string(channels),
                              sizeName({kWidth, kHeight}) + "/" + std::to_string(percent), channels,
                              {kWidth, kHeight}, computeTargetSize(kWidth, kHeight, percent), ours);
        }
    }
}

}  // namespace bench
