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

// Keeps the slider bar on the screen and clear of "Bresenham", then shows as much of "Bresenham"
// as it can. "Original" sits at the screen's left edge. Where both fit side by side, 8 pixels
// apart, "Original" is at the top, moved up only as far as its bottom edge must to be on the
// screen, and "Bresenham" beside it at the top. Otherwise "Original" has its bottom edge on the
// screen's, and "Bresenham" lies over it above the slider bar, at the top or moved up as far as it
// must to clear the bar, with its right edge on the screen's (its left edge, if it is wider).
WindowPlacement placeWindows(const WindowSizes& sizes, cv::Size screen);

// Creates "Original" with the slider "Scale" (0..500, at 150) and "Bresenham", each window taking
// the size of its image, and places them by placeWindows for a frame of frameSize at 150 %, as
// far as the sizes can be told before anything is shown.
void createViewerWindows(cv::Size frameSize, cv::Size screen);

// Places the windows again by placeWindows, from their real sizes and frames on the X server.
// False, and nothing moved, while either window is not mapped yet. Call after a frame has been
// shown and events processed.
bool placeViewerWindows(cv::Size screen);

// The slider's position now.
int readScalePercent();

// Shows frame in "Original" and output in "Bresenham"; an empty output (a side of 0) shows as a
// 96 x 96 dark grey square in a light grey frame. An image smaller than the smallest window Qt
// makes is shown 1:1 at the window's top left on the square's dark grey, as Qt would otherwise
// stretch it and draw pixel values over it.
void showFrameAndOutput(const cv::Mat& frame, const cv::Mat& output);

// False once the user has closed either window.
bool viewerWindowsOpen();
