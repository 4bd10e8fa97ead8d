#include "viewer_windows.hpp"

#include <opencv2/highgui.hpp>

namespace {

constexpr const char* scaleTrackbar = "Scale";
constexpr int initialScalePercent = 150;
constexpr int maximumScalePercent = 500;
constexpr int windowGap = 8;

// Without GUI_NORMAL the Qt backend adds a toolbar and status bar that widen the window far past
// its image.
constexpr int windowFlags = cv::WINDOW_AUTOSIZE | cv::WINDOW_GUI_NORMAL;

bool windowVisible(const char* name) {
    return cv::getWindowProperty(name, cv::WND_PROP_VISIBLE) > 0;
}

}  // namespace

void createViewerWindows(int frameWidth) {
    cv::namedWindow(originalWindow, windowFlags);
    cv::namedWindow(scaledWindow, windowFlags);
    cv::moveWindow(originalWindow, 0, 0);
    cv::moveWindow(scaledWindow, frameWidth + windowGap, 0);
    // No value pointer: OpenCV 4.6 deprecates it, and the value is only polled anyway.
    cv::createTrackbar(scaleTrackbar, originalWindow, nullptr, maximumScalePercent);
    cv::setTrackbarPos(scaleTrackbar, originalWindow, initialScalePercent);
}

int readScalePercent() {
    return cv::getTrackbarPos(scaleTrackbar, originalWindow);
}

void showFrameAndOutput(const cv::Mat& frame, const cv::Mat& output) {
    cv::imshow(originalWindow, frame);
    if (output.empty())
        cv::imshow(scaledWindow, cv::Mat::zeros(1, 1, CV_8UC3));
    else
        cv::imshow(scaledWindow, output);
}

bool viewerWindowsOpen() {
    return windowVisible(originalWindow) && windowVisible(scaledWindow);
}
