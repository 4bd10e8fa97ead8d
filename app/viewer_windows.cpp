// SPDX-License-Identifier: MIT
#include "viewer_windows.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include <opencv2/highgui.hpp>

#include "frame_pipeline.hpp"
#include "x_display.hpp"

namespace {

constexpr const char* scaleTrackbar = "Scale";
constexpr int initialScalePercent = 150;
constexpr int maximumScalePercent = 500;
constexpr int windowGap = 8;
// How many frames to wait for the windows to be mapped, before leaving them where they are.
constexpr int placementFrames = 50;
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

// The size a window shows an image at: its own, each side at least the window's smallest. Qt
// would centre a smaller image on its own light grey, or stretch it when below its smallest
// window.
cv::Size shownSize(cv::Size image, cv::Size smallest) {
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

cv::Size shownScaledSize(cv::Size output) {
    return output.empty() ? emptyOutputSquare().size() : shownSize(output, smallestScaled);
}

void moveWindows(const WindowPlacement& placement) {
    cv::moveWindow(originalWindow, placement.original.x, placement.original.y);
    cv::moveWindow(scaledWindow, placement.scaled.x, placement.scaled.y);
}

// What the placement knows between frames.
struct PlacementState {
    bool following = true;  // false once the user has moved a window, or it never mapped
    bool placed = false;    // placed once from the X server's sizes
    int framesToMap = placementFrames;
    int sliderBarHeight = 0;              // with the frame's bottom border
    cv::Size originalImage, scaledImage;  // the shown sizes the last placement was for
    // The last placements asked for, newest first: a window manager may not have carried out
    // the latest yet when the windows are looked at again.
    std::array<WindowPlacement, 4> asked;
    int askedCount = 0;
};

PlacementState state;

void remember(const WindowPlacement& placement) {
    std::copy_backward(state.asked.begin(), state.asked.end() - 1, state.asked.end());
    state.asked[0] = placement;
    state.askedCount = std::min<int>(state.askedCount + 1, state.asked.size());
}

bool whereAsked(cv::Point original, cv::Point scaled) {
    const auto end = state.asked.begin() + state.askedCount;
    return std::any_of(state.asked.begin(), end, [&](const WindowPlacement& asked) {
        return asked.original == original && asked.scaled == scaled;
    });
}

// The sizes of the images showFrameAndOutput showed last; empty before the first.
cv::Size lastOriginalImage, lastScaledImage;

// Whether the X server has the windows at the size of the last images shown, and Qt has laid out
// "Original" for its image.
bool showsLastImages(const WindowOnScreen& original, const WindowOnScreen& scaled,
                     int imageHeight) {
    return !lastScaledImage.empty() && scaled.client == lastScaledImage &&
           original.client.width >= lastOriginalImage.width &&
           imageHeight == lastOriginalImage.height && original.client.height > imageHeight;
}

cv::Size withFrame(cv::Size client, const WindowOnScreen& window) {
    return {client.width + window.frameLeft + window.frameRight,
            client.height + window.frameTop + window.frameBottom};
}

}  // namespace

WindowPlacement placeWindows(const WindowSizes& sizes, cv::Size screen) {
    const cv::Size original = sizes.original;
    const cv::Size scaled = sizes.scaled;
    const int besideX = original.width + windowGap;
    const int sliderBarTop = screen.height - sizes.sliderBarHeight;
    const bool fitsBeside = besideX + scaled.width <= screen.width;
    // Too tall to show whole above the slider bar, "Bresenham" is better beside "Original", with
    // its title bar and the top left of its image in view, when half the screen's width is left
    // for it there; a narrower strip would show too little of it.
    const bool tallerThanAboveBar = scaled.height > sliderBarTop;
    const bool halfScreenBeside = 2 * (screen.width - besideX) >= screen.width;
    if (fitsBeside || (tallerThanAboveBar && halfScreenBeside))
        return {{0, std::min(0, screen.height - original.height)}, {besideX, 0}};
    return {{0, screen.height - original.height},
            {std::max(0, screen.width - scaled.width), std::min(0, sliderBarTop - scaled.height)}};
}

void createViewerWindows(cv::Size frameSize, cv::Size screen) {
    const cv::Size target =
        computeTargetSize(frameSize.width, frameSize.height, initialScalePercent);
    WindowSizes sizes;
    const cv::Size originalImage = shownSize(frameSize, smallestOriginal);
    sizes.original = {originalImage.width, originalImage.height + estimatedSliderBarHeight};
    sizes.sliderBarHeight = estimatedSliderBarHeight;
    sizes.scaled = shownScaledSize(target);
    cv::namedWindow(originalWindow, windowFlags);
    cv::namedWindow(scaledWindow, windowFlags);
    const WindowPlacement placement = placeWindows(sizes, screen);
    moveWindows(placement);
    remember(placement);
    // No value pointer: OpenCV 4.6 deprecates it, and the value is only polled anyway.
    cv::createTrackbar(scaleTrackbar, originalWindow, nullptr, maximumScalePercent);
    cv::setTrackbarPos(scaleTrackbar, originalWindow, initialScalePercent);
}

void followScale(cv::Size frameSize, cv::Size outputSize, cv::Size screen) {
    const cv::Size originalImage = shownSize(frameSize, smallestOriginal);
    const cv::Size scaledImage = shownScaledSize(outputSize);
    if (!state.following ||
        (state.placed && originalImage == state.originalImage && scaledImage == state.scaledImage))
        return;
    const std::optional<WindowOnScreen> original = findOwnWindow(originalWindow);
    const std::optional<WindowOnScreen> scaled = findOwnWindow(scaledWindow);
    // The image fills "Original" down to the slider bar.
    const int imageHeight = cv::getWindowImageRect(originalWindow).height;
    if (!state.placed &&
        !(original && scaled && showsLastImages(*original, *scaled, imageHeight))) {
        // Not mapped yet, or not yet at the size of the first images: the first frames.
        if (--state.framesToMap == 0)
            state.following = false;
        return;
    }
    if (!original || !scaled)
        return;  // gone: the run is ending
    if (!state.placed) {
        // From now on "Bresenham" stays above "Original", however a window manager stacks a
        // window it raises on a click.
        state.sliderBarHeight = original->client.height - imageHeight + original->frameBottom;
        keepAboveOwner(scaled->id, original->id);
    } else if (!whereAsked(original->position, scaled->position)) {
        state.following = false;  // the user's place from now on
        return;
    }
    // From the sizes the images are about to give the windows, which the X server may not have
    // yet. "Original" is never narrower than Qt has made it (its slider), and keeps its width in
    // practice: OpenCV's capture delivers every frame at the first frame's size.
    WindowSizes sizes;
    sizes.original =
        withFrame({std::max(originalImage.width, original->client.width),
                   originalImage.height + state.sliderBarHeight - original->frameBottom},
                  *original);
    sizes.sliderBarHeight = state.sliderBarHeight;
    sizes.scaled = withFrame(scaledImage, *scaled);
    const WindowPlacement placement = placeWindows(sizes, screen);
    moveWindows(placement);
    remember(placement);
    state.placed = true;
    state.originalImage = originalImage;
    state.scaledImage = scaledImage;
}

int readScalePercent() {
    return cv::getTrackbarPos(scaleTrackbar, originalWindow);
}

void showFrameAndOutput(const cv::Mat& frame, const cv::Mat& output) {
    // Kept from frame to frame: a tiny source gives tiny images all along.
    static cv::Mat originalCanvas, scaledCanvas;
    const cv::Mat& originalImage = atTrueSize(frame, smallestOriginal, originalCanvas);
    const cv::Mat& scaledImage =
        output.empty() ? emptyOutputSquare() : atTrueSize(output, smallestScaled, scaledCanvas);
    cv::imshow(originalWindow, originalImage);
    cv::imshow(scaledWindow, scaledImage);
    lastOriginalImage = originalImage.size();
    lastScaledImage = scaledImage.size();
}

bool viewerWindowsOpen() {
    return windowVisible(originalWindow) && windowVisible(scaledWindow);
}
