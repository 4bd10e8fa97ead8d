// SPDX-License-Identifier: MIT
#include <iostream>

#include <opencv2/videoio.hpp>

#include "capture_source.hpp"
#include "frame_loop.hpp"

int main(int argc, char* argv[]) {
    cv::VideoCapture capture;
    if (!openCaptureSource(argc, argv, capture)) {
        std::cerr << "Could not initialize capturing...\n";
        return -1;
    }
    return runViewer(capture);
}
