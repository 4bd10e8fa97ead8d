// SPDX-License-Identifier: MIT
// scaleFrame built against the installed library: each output channel must be what the installed
// scalePlane makes of that channel.
#include <scaling/scaling.hpp>

#include <cstdio>

#include <opencv2/core.hpp>

#include "frame_pipeline.hpp"

int main() {
    cv::Mat frame(48, 64, CV_8UC3);
    cv::randu(frame, 0, 256);
    FrameImages images;
    scaleFrame(frame, 150, images);
    if (images.output.size() != cv::Size(96, 72)) {
        std::fprintf(stderr, "output is %dx%d\n", images.output.cols, images.output.rows);
        return 1;
    }
    for (int k = 0; k < 3; ++k) {
        cv::Mat source, channel;
        cv::extractChannel(frame, source, k);
        cv::extractChannel(images.output, channel, k);
        cv::Mat expected(72, 96, CV_8UC1);
        scaling::scalePlane(expected.data, source.data, 64, 48, 96, 72, 0.5f);
        if (cv::norm(channel, expected, cv::NORM_INF) != 0) {
            std::fprintf(stderr, "channel %d differs from scalePlane\n", k);
            return 1;
        }
    }
    releaseFrameImages(images);
    std::puts("viewer against the installed library ok");
    return 0;
}
