// SPDX-License-Identifier: MIT
// The two windows, the slider on "Original", and what each frame puts in them.
#pragma once

#include <opencv2/core.hpp>

inline constexpr const char* originalWindow = "Original";
inline constexpr const char* scaledWindow = "Bresenham";

// The windows as the placement sees them: each with the window manager's frame (title bar and
// borders) counted, and the slider bar along the bottom of "Original" with the frame's bottom
// edge below it.
struct WindowSizes {
    cv::Size original;
    int sliderBarHeight = 0;
    cv::Size scaled;
};

// Where the top left corner of each window's frame goes.
struct WindowPlacement {
    cv::Point original, scaled;
};

// Keeps the slider bar on the screen and clear of "Bresenham", then keeps the title bars on the
// screen where it can, then shows as much of "Bresenham" as it can. "Original" sits at the
// screen's left edge. Side by side, 8 pixels apart: "Original" at the top, moved up only as far
// as its bottom edge must to be on the screen, and "Bresenham" beside it at the top; so where
// both fit, and where "Bresenham" is too tall to fit above the slider bar but half the screen's
// width is left beside "Original" (its top left then shows). Otherwise "Original" has its bottom
// edge on the screen's, and "Bresenham" lies over it above the slider bar, at the top or moved
// up as far as it must to clear the bar, with its right edge on the screen's (its left edge, if
// it is wider).
WindowPlacement placeWindows(const WindowSizes& sizes, cv::Size screen);

// Creates "Original" with the slider "Scale" (0..500, at 150) and "Bresenham", each window taking
// the size of its image, and places them by placeWindows for a frame of frameSize at 150 %, as
// far as the sizes can be told before anything is shown.
void createViewerWindows(cv::Size frameSize, cv::Size screen);

// Call before showing a frame of frameSize and an output of outputSize. Places the windows by
// placeWindows once they are mapped, from the window manager's frames and the slider bar as the
// X server has them, tells the window manager "Bresenham" belongs above "Original", then again
// whenever the images change a window's size, as long as both windows are where it put them:
// once the user has moved either, it leaves both alone.
void followScale(cv::Size frameSize, cv::Size outputSize, cv::Size screen);

// The slider's position now.
int readScalePercent();

// Shows frame in "Original" and output in "Bresenham"; an empty output (a side of 0) shows as a
// 96 x 96 dark grey square in a light grey frame. An image narrower or lower than the smallest
// window Qt makes (69 x 69, and 216 wide for "Original" with its slider) is shown 1:1 at the
// window's top left on the square's dark grey, as Qt would otherwise stretch it, or centre it on
// its own light grey.
void showFrameAndOutput(const cv::Mat& frame, const cv::Mat& output);

// False once the user has closed either window.
bool viewerWindowsOpen();
