// SPDX-License-Identifier: MIT
// The two windows, the slider on "Original", and what each frame puts in them.
#pragma once

#include <opencv2/core.hpp>

#include "window_placement.hpp"

inline constexpr const char* originalWindow = "Original";
inline constexpr const char* scaledWindow = "Bresenham";

// Creates "Original" with the slider "Scale" (0..500, at 150) and "Bresenham", each window taking
// the size of its image, and places them by placeWindows in the work area (the screen, of size
// screen, where the window manager publishes none) for a frame of frameSize at 150 %, as far as
// the sizes can be told before anything is shown.
void createViewerWindows(cv::Size frameSize, cv::Size screen);

// Call before showing a frame of frameSize and an output of outputSize. Places the windows by
// placeWindows once they are mapped, from the window manager's frames, the slider bar and the
// work area as the X server has them, tells the window manager "Bresenham" belongs above
// "Original", then again whenever the images change a window's size. Where the window manager
// puts a window elsewhere right after a placement, that is its answer: it is read back once the
// windows have settled, and the windows placed again: asking past a constant offset the window
// manager adds, with title bars wholly above the top edge where one partly above was refused, or
// by the rule for a window manager that keeps the top edge (learnt from a window kept lower than
// asked above the top edge, or put farther than an offset from a place past the work area's
// edges), where a window may show only part of its image. Once the windows have settled, a move
// is the user's: from then on it leaves both alone.
void followScale(cv::Size frameSize, cv::Size outputSize, cv::Size screen);

// The slider's position now.
int readScalePercent();

// Shows frame in "Original" and output in "Bresenham", or the part of each the last placement
// lets its window show (placeWindows); an empty output (a side of 0) shows as a
// 96 x 96 dark grey square in a light grey frame. An image narrower or lower than the smallest
// window Qt makes (69 x 69, and 216 wide for "Original" with its slider) is shown 1:1 at the
// window's top left on the square's dark grey, as Qt would otherwise stretch it, or centre it on
// its own light grey.
void showFrameAndOutput(const cv::Mat& frame, const cv::Mat& output);

// False once the user has closed either window.
bool viewerWindowsOpen();
