// SPDX-License-Identifier: MIT
// Writes a test-pattern video: colour bars, a zone plate, one-pixel lines, a frame counter and a
// square that moves. With --still every frame is frame 0, so every decoded frame is the same.
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

namespace {

struct PatternOptions {
    std::string outputPath;
    int width = 320;
    int height = 240;
    int frameCount = 60;
    double framesPerSecond = 25.0;
    bool still = false;
    std::string codec = "FFV1";
};

constexpr int smallestSide = 16;  // room for the bars, the lines and the square

void printUsage() {
    std::cerr << "usage: make_test_pattern [--width W] [--height H] [--frames N] [--fps F] "
                 "[--still] [--codec FOURCC] OUTPUT\n"
                 "  FOURCC is any four-character code FFmpeg writes: FFV1 (the default, "
                 "lossless), MJPG, H264, ...\n";
}

// Why the options cannot be used, or an empty string when they can.
std::string parseOptions(int argc, char* argv[], PatternOptions& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--still") {
            options.still = true;
        } else if (argument == "--width" && hasValue) {
            options.width = std::atoi(argv[++i]);
        } else if (argument == "--height" && hasValue) {
            options.height = std::atoi(argv[++i]);
        } else if (argument == "--frames" && hasValue) {
            options.frameCount = std::atoi(argv[++i]);
        } else if (argument == "--codec" && hasValue) {
            options.codec = argv[++i];
        } else if (argument == "--fps" && hasValue) {
            options.framesPerSecond = std::atof(argv[++i]);
        } else if (argument.rfind("--", 0) != 0 && options.outputPath.empty()) {
            options.outputPath = argument;
        } else {
            return "cannot make sense of " + argument;
        }
    }
    if (options.outputPath.empty())
        return "no OUTPUT file";
    if (options.codec.size() != 4)
        return "the codec must be a four-character code, not \"" + options.codec + '"';
    if (options.width < smallestSide || options.height < smallestSide)
        return "the pattern needs at least " + std::to_string(smallestSide) + " x " +
               std::to_string(smallestSide) + " pixels, not " + std::to_string(options.width) +
               " x " + std::to_string(options.height);
    if (options.frameCount < 1)
        return "--frames must be at least 1";
    if (!(options.framesPerSecond > 0))
        return "--fps must be above 0";
    return {};
}

void drawColourBars(cv::Mat& frame, cv::Rect area) {
    static const cv::Scalar bars[] = {{255, 255, 255}, {0, 255, 255}, {255, 255, 0}, {0, 255, 0},
                                      {255, 0, 255},   {0, 0, 255},   {255, 0, 0},   {0, 0, 0}};
    const int count = static_cast<int>(std::size(bars));
    for (int i = 0; i < count; ++i) {
        const int left = area.x + area.width * i / count;
        const int right = area.x + area.width * (i + 1) / count;
        cv::rectangle(frame, cv::Rect(left, area.y, right - left, area.height), bars[i],
                      cv::FILLED);
    }
}

// Concentric rings whose frequency rises with the radius: aliasing shows as false rings.
void drawZonePlate(cv::Mat& frame, cv::Rect area) {
    const double cx = area.x + area.width / 2.0;
    const double cy = area.y + area.height / 2.0;
    const double k = CV_PI / std::max(area.width, area.height);
    for (int y = area.y; y < area.y + area.height; ++y) {
        auto* row = frame.ptr<cv::Vec3b>(y);
        for (int x = area.x; x < area.x + area.width; ++x) {
            const double r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            const auto v = static_cast<unsigned char>(127.5 + 127.5 * std::cos(k * r2));
            row[x] = cv::Vec3b(v, v, v);
        }
    }
}

// Single-pixel lines one, two and three pixels apart, across and down.
void drawFineLines(cv::Mat& frame, cv::Rect area) {
    frame(area).setTo(cv::Scalar(0, 0, 0));
    const int half = area.width / 2;
    for (int x = area.x, gap = 1; x < area.x + half; x += gap + 1, gap = gap % 3 + 1)
        cv::line(frame, {x, area.y}, {x, area.y + area.height - 1}, {255, 255, 255});
    for (int y = area.y, gap = 1; y < area.y + area.height; y += gap + 1, gap = gap % 3 + 1)
        cv::line(frame, {area.x + half, y}, {area.x + area.width - 1, y}, {255, 255, 255});
}

// The frame number, white on a black box so it reads over the zone plate.
void drawFrameCounter(cv::Mat& frame, int index, cv::Point topLeft) {
    const std::string text = std::to_string(index);
    const double fontScale = std::max(0.5, frame.rows / 360.0);
    const int thickness = fontScale < 1.0 ? 1 : 2;
    int baseline = 0;
    const cv::Size textSize =
        cv::getTextSize(text, cv::FONT_HERSHEY_SIMPLEX, fontScale, thickness, &baseline);
    cv::rectangle(frame, cv::Rect(topLeft, textSize + cv::Size(6, baseline + 6)), {0, 0, 0},
                  cv::FILLED);
    cv::putText(frame, text, topLeft + cv::Point(3, textSize.height + 3), cv::FONT_HERSHEY_SIMPLEX,
                fontScale, {255, 255, 255}, thickness, cv::LINE_AA);
}

// Everything but the square and the counter, which are all that change from frame to frame.
cv::Mat drawBackground(const PatternOptions& options) {
    cv::Mat frame(options.height, options.width, CV_8UC3, cv::Scalar(64, 64, 64));
    const int third = options.height / 3;
    drawColourBars(frame, cv::Rect(0, 0, options.width, third));
    drawZonePlate(frame, cv::Rect(0, third, options.width / 2, options.height - third));
    drawFineLines(frame, cv::Rect(options.width / 2, third, options.width - options.width / 2,
                                  options.height - third));
    return frame;
}

void drawFrame(const cv::Mat& background, int index, cv::Mat& frame) {
    background.copyTo(frame);
    const int third = frame.rows / 3;
    const int side = std::max(4, frame.rows / 12);
    const int travel = std::max(1, frame.cols - side);
    const int x = (index * 4) % travel;
    cv::rectangle(frame, cv::Rect(x, third - side, side, side), {0, 128, 255}, cv::FILLED);
    drawFrameCounter(frame, index, {4, third + 4});
}

}  // namespace

int main(int argc, char* argv[]) {
    PatternOptions options;
    const std::string refusal = parseOptions(argc, argv, options);
    if (!refusal.empty()) {
        std::cerr << "make_test_pattern: " << refusal << '\n';
        printUsage();
        return 2;
    }
    const cv::Size size(options.width, options.height);
    const std::string& c = options.codec;
    cv::VideoWriter writer;
    // FFV1 (the default) is lossless, so a decoded frame equals the drawn one; MJPG is several
    // times faster to write; H264 keeps a long clip small, as little but the square changes.
    if (!writer.open(options.outputPath, cv::CAP_FFMPEG,
                     cv::VideoWriter::fourcc(c[0], c[1], c[2], c[3]), options.framesPerSecond,
                     size)) {
        std::cerr << "make_test_pattern: cannot write " << options.outputPath << " as " << c
                  << '\n';
        return 1;
    }
    const cv::Mat background = drawBackground(options);
    cv::Mat frame;
    for (int i = 0; i < options.frameCount; ++i) {
        if (i == 0 || !options.still)
            drawFrame(background, i, frame);
        writer.write(frame);
    }
    return 0;
}
