// SPDX-License-Identifier: MIT
// Prints computeTargetSize for a frame size and percentage, so the end-to-end tests check the
// windows against the viewer's own rule rather than a copy of it.
#include <iostream>
#include <string>

#include "frame_pipeline.hpp"

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::cerr << "usage: target_size WIDTH HEIGHT PERCENT\n";
        return 2;
    }
    const cv::Size size =
        computeTargetSize(std::stoi(argv[1]), std::stoi(argv[2]), std::stoi(argv[3]));
    std::cout << size.width << ' ' << size.height << '\n';
    return 0;
}
