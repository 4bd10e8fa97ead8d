// SPDX-License-Identifier: MIT
// Cases of given sizes, not percentages, beside every peer for the channel count, one thread:
//   thumbnail<channels>/<contender>/<source>/<target>: a frame to a thumbnail, 1-4 channels;
//     3840 x 2160 -> 320 x 180 and 1920 x 1080 -> 160 x 90 are whole steps (12), 1366 x 768 ->
//     160 x 90 and 1280 x 720 -> 192 x 108 are not;
//   small<channels>/<contender>/<source>/<target>: images of a few thousand bytes, where the cost
//     of a call (plan, column map, rows narrower than a vector block) is most of the time.
// Ours is scalePlane for one channel and scaleImage for more, in the start variant and AVX2.
#include <string>

#include "image_contenders.hpp"

namespace bench {

namespace {

struct SizedCase {
    cv::Size source;
    cv::Size target;
    int channels;
};

void registerSized(const std::string& kind, const SizedCase& c) {
    registerPeerCases(kind + std::to_string(c.channels),
                      sizeName(c.source) + "/" + sizeName(c.target), c.channels, c.source, c.target,
                      imageVariants());
}

}  // namespace

void registerSizedBenchmarks() {
    const std::pair<cv::Size, cv::Size> thumbnails[] = {{{3840, 2160}, {320, 180}},
                                                        {{1920, 1080}, {160, 90}},
                                                        {{1366, 768}, {160, 90}},
                                                        {{1280, 720}, {192, 108}}};
    for (const auto& [source, target] : thumbnails) {
        for (int channels = 1; channels <= 4; ++channels)
            registerSized("thumbnail", {source, target, channels});
    }
    const SizedCase small[] = {{{32, 32}, {11, 11}, 4},
                               {{64, 64}, {23, 23}, 4},
                               {{64, 64}, {32, 32}, 1},
                               {{16, 16}, {32, 32}, 3},
                               {{32, 32}, {64, 64}, 4}};
    for (const SizedCase& c : small)
        registerSized("small", c);
}

}  // namespace bench
