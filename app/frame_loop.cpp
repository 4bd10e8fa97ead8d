#include "frame_loop.hpp"

#include <exception>
#include <iostream>
#include <string>

#include <opencv2/highgui.hpp>

#include "frame_pipeline.hpp"
#include "viewer_windows.hpp"

namespace {

constexpr int keyWaitMilliseconds = 10;
constexpr int escapeKey = 27;
constexpr int fallbackFrameWidth = 640;

void showFrames(cv::VideoCapture& capture) {
    cv::Mat frame;
    FrameImages images;
    bool firstFrame = true;
    // Checked before showing too: a window closed before the first frame would otherwise be
    // re-created by the show.
    while (viewerWindowsOpen() && capture.read(frame) && !frame.empty()) {
        scaleFrame(frame, readScalePercent(), images);
        showFrameAndOutput(frame, images.output);
        releaseFrameImages(images);
        const int key = cv::waitKey(keyWaitMilliseconds);
        if (firstFrame) {
            keepScaledWindowBesideOriginal();
            firstFrame = false;
        }
        if ((key & 0xFF) == escapeKey || !viewerWindowsOpen())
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
    int status = 0;
    try {
        const double reportedWidth = capture.get(cv::CAP_PROP_FRAME_WIDTH);
        createViewerWindows(reportedWidth > 0 ? static_cast<int>(reportedWidth)
                                              : fallbackFrameWidth);
        showFrames(capture);
    } catch (const std::exception& error) {
        std::cerr << "bresenham-viewer: " << firstLine(error.what()) << '\n';
        status = 1;
    }
    capture.release();
    cv::destroyAllWindows();
    return status;
}
