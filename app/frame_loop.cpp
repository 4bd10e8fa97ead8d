// SPDX-License-Identifier: MIT
#include "frame_loop.hpp"

#include <exception>
#include <iostream>
#include <optional>
#include <string>

#include <opencv2/highgui.hpp>

#include "escape_key.hpp"
#include "escape_watch.hpp"
#include "frame_pipeline.hpp"
#include "quiet_stderr.hpp"
#include "viewer_windows.hpp"
#include "x_display.hpp"

namespace {

constexpr int keyWaitMilliseconds = 10;
constexpr int fallbackFrameWidth = 640;
constexpr int fallbackFrameHeight = 480;
constexpr const char* noDisplayMessage =
    "bresenham-viewer: no X display: DISPLAY must name a running X server that lets this user in";

// The size the capture announces, before any frame is read.
cv::Size reportedFrameSize(const cv::VideoCapture& capture) {
    const double width = capture.get(cv::CAP_PROP_FRAME_WIDTH);
    const double height = capture.get(cv::CAP_PROP_FRAME_HEIGHT);
    if (width <= 0 || height <= 0)
        return {fallbackFrameWidth, fallbackFrameHeight};
    return {static_cast<int>(width), static_cast<int>(height)};
}

void showFrames(cv::VideoCapture& capture, cv::Size screen) {
    cv::Mat frame;
    FrameImages images;
    const EscapeWatch escapeWatch;
    // Checked before showing too: a window closed before the first frame would otherwise be
    // re-created by the show.
    while (viewerWindowsOpen() && capture.read(frame) && !frame.empty()) {
        scaleFrame(frame, readScalePercent(), images);
        // Before the show, so a window that grows is moved in the same round of events.
        followScale(frame.size(), images.output.size(), screen);
        showFrameAndOutput(frame, images.output);
        releaseFrameImages(images);
        // waitKeyEx: cv::waitKey keeps only the low 8 bits, which would make ț (0x100021B) Escape.
        const int key = cv::waitKeyEx(keyWaitMilliseconds);
        if (isEscapeKeyCode(key) || escapeWatch.pressed() || !viewerWindowsOpen())
            break;
    }
}

// OpenCV's messages span several lines; the user gets the first.
std::string firstLine(const char* message) {
    const std::string text = message;
    return text.substr(0, text.find('\n'));
}

}  // namespace

int runViewer(cv::VideoCapture& capture) {
    const std::optional<cv::Size> screen = reachableScreenSize();
    if (!screen) {
        std::cerr << noDisplayMessage << '\n';
        capture.release();
        return 1;
    }
    keepQtWarningsOff();
    int status = 0;
    try {
        createViewerWindows(reportedFrameSize(capture), *screen);
        showFrames(capture, *screen);
    } catch (const std::exception& error) {
        std::cerr << "bresenham-viewer: " << firstLine(error.what()) << '\n';
        status = 1;
    }
    capture.release();
    cv::destroyAllWindows();
    return status;
}
