#include "viewer_windows.hpp"

#include <algorithm>
#include <optional>

#include <opencv2/highgui.hpp>

#include "frame_pipeline.hpp"
#include "x_display.hpp"

namespace {

constexpr const char* scaleTrackbar = "Scale";
constexpr int initialScalePercent = 150;
constexpr int maximumScalePercent = 500;
constexpr int windowGap = 8;
// The smallest window Qt makes around an image, and the width the slider keeps "Original" at:
// measured under Xvfb with Debian 12's Qt 5. Qt stretches a smaller image to fill it.
constexpr int smallestWindowSide = 69;
constexpr int smallestOriginalWidth = 216;
// The slider bar's height before "Original" can be measured (the same Qt).
constexpr int estimatedSliderBarHeight = 25;
// What "Bresenham" shows when the target has a side of 0: larger than the smallest window, and
// grey in a lighter frame, so it stands out from a black desktop.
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

// The size a window shows an image at: the image's own, or, when a side is below Qt's smallest,
// at least smallest.
cv::Size shownSize(cv::Size image, cv::Size smallest) {
    if (image.width >= smallestWindowSide && image.height >= smallestWindowSide)
        return image;
    return {std::max(image.width, smallest.width), std::max(image.height, smallest.height)};
}

// The image itself, or the image at the top left of a canvas of its shown size on the empty
// square's grey.
const cv::Mat& atTrueSize(const cv::Mat& image, cv::Size smallest, cv::Mat& canvas) {
    const cv::Size shown = shownSize(image.size(), smallest);
    if (shown == image.size())
        return image;
    canvas.create(shown, image.type());
    canvas.setTo(emptyOutputFill);
    image.copyTo(canvas(cv::Rect(0, 0, image.cols, image.rows)));
    return canvas;
}

const cv::Size smallestOriginal(smallestOriginalWidth, smallestWindowSide);
const cv::Size smallestScaled(smallestWindowSide, smallestWindowSide);

cv::Size withFrame(const WindowOnScreen& window) {
    return {window.client.width + window.frameLeft + window.frameRight,
            window.client.height + window.frameTop + window.frameBottom};
}

void moveWindows(const WindowSizes& sizes, cv::Size screen) {
    const WindowPlacement placement = placeWindows(sizes, screen);
    cv::moveWindow(originalWindow, placement.original.x, placement.original.y);
    cv::moveWindow(scaledWindow, placement.scaled.x, placement.scaled.y);
}

}  // namespace

WindowPlacement placeWindows(const WindowSizes& sizes, cv::Size screen) {
    const cv::Size original = sizes.original;
    const cv::Size scaled = sizes.scaled;
    if (original.width + windowGap + scaled.width <= screen.width)
        return {{0, std::min(0, screen.height - original.height)}, {original.width + windowGap, 0}};
    const int sliderBarTop = screen.height - sizes.sliderBarHeight;
    return {{0, screen.height - original.height},
            {std::max(0, screen.width - scaled.width), std::min(0, sliderBarTop - scaled.height)}};
}

void createViewerWindows(cv::Size frameSize, cv::Size screen) {
    const cv::Size target =
        computeTargetSize(frameSize.width, frameSize.height, initialScalePercent);
    WindowSizes sizes;
    const cv::Size originalImage = shownSize(frameSize, smallestOriginal);
    sizes.original = {std::max(originalImage.width, smallestOriginalWidth),
                      originalImage.height + estimatedSliderBarHeight};
    sizes.sliderBarHeight = estimatedSliderBarHeight;
    sizes.scaled = target.empty() ? emptyOutputSquare().size() : shownSize(target, smallestScaled);
    cv::namedWindow(originalWindow, windowFlags);
    cv::namedWindow(scaledWindow, windowFlags);
    moveWindows(sizes, screen);
    // No value pointer: OpenCV 4.6 deprecates it, and the value is only polled anyway.
    cv::createTrackbar(scaleTrackbar, originalWindow, nullptr, maximumScalePercent);
    cv::setTrackbarPos(scaleTrackbar, originalWindow, initialScalePercent);
}

bool placeViewerWindows(cv::Size screen) {
    const std::optional<WindowOnScreen> original = findOwnWindow(originalWindow);
    const std::optional<WindowOnScreen> scaled = findOwnWindow(scaledWindow);
    if (!original || !scaled)
        return false;
    // The image fills "Original" down to the slider bar.
    const int imageHeight = cv::getWindowImageRect(originalWindow).height;
    WindowSizes sizes;
    sizes.original = withFrame(*original);
    sizes.sliderBarHeight = original->client.height - imageHeight + original->frameBottom;
    sizes.scaled = withFrame(*scaled);
    moveWindows(sizes, screen);
    return true;
}

int readScalePercent() {
    return cv::getTrackbarPos(scaleTrackbar, originalWindow);
}

void showFrameAndOutput(const cv::Mat& frame, const cv::Mat& output) {
    // Kept from frame to frame: a tiny source gives tiny images all along.
    static cv::Mat originalCanvas, scaledCanvas;
    cv::imshow(originalWindow, atTrueSize(frame, smallestOriginal, originalCanvas));
    cv::imshow(scaledWindow, output.empty() ? emptyOutputSquare()
                                            : atTrueSize(output, smallestScaled, scaledCanvas));
}

bool viewerWindowsOpen() {
    return windowVisible(originalWindow) && windowVisible(scaledWindow);
}
