#include "viewer_windows.hpp"

#include <algorithm>

#include <opencv2/highgui.hpp>

#include "frame_pipeline.hpp"

namespace {

constexpr const char* scaleTrackbar = "Scale";
constexpr int initialScalePercent = 150;
constexpr int maximumScalePercent = 500;
constexpr int windowGap = 8;
constexpr int originalStripInView = 64;
// What "Bresenham" shows when the target has a side of 0: larger than the smallest window Qt draws
// (69 x 69 measured), so Qt neither stretches it nor overlays pixel values, and grey in a lighter
// frame, so it stands out from a black desktop.
constexpr int emptyOutputSide = 96;
constexpr int emptyOutputFrameWidth = 4;
const cv::Scalar emptyOutputFill(64, 64, 64);
const cv::Scalar emptyOutputFrame(160, 160, 160);

// Without GUI_NORMAL the Qt backend adds a toolbar and status bar that widen the window far past
// its image.
constexpr int windowFlags = cv::WINDOW_AUTOSIZE | cv::WINDOW_GUI_NORMAL;

bool windowVisible(const char* name) {
    return cv::getWindowProperty(name, cv::WND_PROP_VISIBLE) > 0;
}

const cv::Mat& emptyOutputSquare() {
    static const cv::Mat square = [] {
        cv::Mat image(emptyOutputSide, emptyOutputSide, CV_8UC3, emptyOutputFrame);
        const int inner = emptyOutputSide - 2 * emptyOutputFrameWidth;
        image(cv::Rect(emptyOutputFrameWidth, emptyOutputFrameWidth, inner, inner)) =
            emptyOutputFill;
        return image;
    }();
    return square;
}

}  // namespace

int scaledWindowX(int originalWidth, int scaledWidth, int screenWidth) {
    const int beside = originalWidth + windowGap;
    return std::min(beside, std::max(screenWidth - scaledWidth, originalStripInView));
}

void createViewerWindows(cv::Size frameSize, int screenWidth) {
    const cv::Size target =
        computeTargetSize(frameSize.width, frameSize.height, initialScalePercent);
    const int scaledWidth = target.empty() ? emptyOutputSide : target.width;
    cv::namedWindow(originalWindow, windowFlags);
    cv::namedWindow(scaledWindow, windowFlags);
    cv::moveWindow(originalWindow, 0, 0);
    cv::moveWindow(scaledWindow, scaledWindowX(frameSize.width, scaledWidth, screenWidth), 0);
    // No value pointer: OpenCV 4.6 deprecates it, and the value is only polled anyway.
    cv::createTrackbar(scaleTrackbar, originalWindow, nullptr, maximumScalePercent);
    cv::setTrackbarPos(scaleTrackbar, originalWindow, initialScalePercent);
}

void placeScaledWindow(int screenWidth) {
    // The image sits centred in "Original", so its offset shows the window's margin either side.
    const cv::Rect image = cv::getWindowImageRect(originalWindow);
    const int originalWidth = std::max(image.x, 0) * 2 + image.width;
    const int scaledWidth = cv::getWindowImageRect(scaledWindow).width;
    cv::moveWindow(scaledWindow, scaledWindowX(originalWidth, scaledWidth, screenWidth), 0);
}

int readScalePercent() {
    return cv::getTrackbarPos(scaleTrackbar, originalWindow);
}

void showFrameAndOutput(const cv::Mat& frame, const cv::Mat& output) {
    cv::imshow(originalWindow, frame);
    cv::imshow(scaledWindow, output.empty() ? emptyOutputSquare() : output);
}

bool viewerWindowsOpen() {
    return windowVisible(originalWindow) && windowVisible(scaledWindow);
}
