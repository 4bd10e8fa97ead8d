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

void printUsage() {
    std::cerr << "usage: make_test_pattern [--width W] [--height H] [--frames N] [--fps F] "
                 "[--still] [--codec FFV1|MJPG] OUTPUT.avi\n";
}

bool parseOptions(int argc, char* argv[], PatternOptions& options) {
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
            return false;
        }
    }
    return !options.outputPath.empty() && options.codec.size() == 4 && options.width >= 16 &&
           options.height >= 16 && options.frameCount >= 1 && options.framesPerSecond > 0;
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

cv::Mat drawFrame(const PatternOptions& options, int index) {
    cv::Mat frame(options.height, options.width, CV_8UC3, cv::Scalar(64, 64, 64));
    const int third = options.height / 3;
    const cv::Rect bars(0, 0, options.width, third);
    const cv::Rect plate(0, third, options.width / 2, options.height - third);
    const cv::Rect lines(options.width / 2, third, options.width - options.width / 2,
                         options.height - third);
    drawColourBars(frame, bars);
    drawZonePlate(frame, plate);
    drawFineLines(frame, lines);

    const int side = std::max(4, options.height / 12);
    const int travel = std::max(1, options.width - side);
    const int x = (index * 4) % travel;
    cv::rectangle(frame, cv::Rect(x, third - side, side, side), {0, 128, 255}, cv::FILLED);
    drawFrameCounter(frame, index, {4, third + 4});
    return frame;
}

}  // namespace

int main(int argc, char* argv[]) {
    PatternOptions options;
    if (!parseOptions(argc, argv, options)) {
        printUsage();
        return 2;
    }
    const cv::Size size(options.width, options.height);
    const std::string& c = options.codec;
    cv::VideoWriter writer;
    // FFV1 (the default) is lossless, so a decoded frame equals the drawn one; MJPG is smaller and
    // several times faster to write, for long clips.
    if (!writer.open(options.outputPath, cv::CAP_FFMPEG,
                     cv::VideoWriter::fourcc(c[0], c[1], c[2], c[3]), options.framesPerSecond,
                     size)) {
        std::cerr << "make_test_pattern: cannot write " << options.outputPath << " as " << c
                  << '\n';
        return 1;
    }
    const cv::Mat stillFrame = options.still ? drawFrame(options, 0) : cv::Mat();
    for (int i = 0; i < options.frameCount; ++i)
        writer.write(options.still ? stillFrame : drawFrame(options, i));
    return 0;
}
