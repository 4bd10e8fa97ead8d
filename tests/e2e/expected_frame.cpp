// SPDX-License-Identifier: MIT
// Writes what the viewer should show for a clip's first frame: the decoded frame itself and
// scaleFrame's output at a percentage, as PNG files, for comparison with screen grabs.
#include <iostream>
#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include "frame_pipeline.hpp"

int main(int argc, char* argv[]) {
    if (argc != 5) {
        std::cerr << "usage: expected_frame CLIP PERCENT FRAME.png SCALED.png\n";
        return 2;
    }
    cv::VideoCapture capture(argv[1], cv::CAP_FFMPEG);
    cv::Mat frame;
    if (!capture.read(frame) || frame.empty()) {
        std::cerr << "expected_frame: cannot decode " << argv[1] << '\n';
        return 1;
    }
    FrameImages images;
    scaleFrame(frame, std::stoi(argv[2]), images);
    if (images.output.empty() || !cv::imwrite(argv[3], frame) ||
        !cv::imwrite(argv[4], images.output)) {
        std::cerr << "expected_frame: cannot write the images\n";
        return 1;
    }
    return 0;
}
