#include "viewer_windows.hpp"

#include <opencv2/highgui.hpp>

namespace {

constexpr const char* scaleTrackbar = "Scale";
constexpr int initialScalePercent = 150;
constexpr int maximumScalePercent = 500;
constexpr int windowGap = 8;
// What "Bresenham" shows when the target has a side of 0: a black square larger than the smallest
// window Qt draws (69 x 69 measured), so Qt neither stretches it nor overlays pixel values.
constexpr int emptyOutputSide = 96;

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

void keepScaledWindowBesideOriginal() {
    // The image sits centred in "Original", so its offset shows the window's margin either side.
    const cv::Rect image = cv::getWindowImageRect(originalWindow);
    if (image.x > 0)
        cv::moveWindow(scaledWindow, image.x * 2 + image.width + windowGap, 0);
}

int readScalePercent() {
    return cv::getTrackbarPos(scaleTrackbar, originalWindow);
}

void showFrameAndOutput(const cv::Mat& frame, const cv::Mat& output) {
    cv::imshow(originalWindow, frame);
    if (output.empty())
        cv::imshow(scaledWindow, cv::Mat::zeros(emptyOutputSide, emptyOutputSide, CV_8UC3));
    else
        cv::imshow(scaledWindow, output);
}

bool viewerWindowsOpen() {
    return windowVisible(originalWindow) && windowVisible(scaledWindow);
}
