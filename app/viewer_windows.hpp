// The two windows, the slider on "Original", and what each frame puts in them.
#pragma once

#include <opencv2/core.hpp>

inline constexpr const char* originalWindow = "Original";
inline constexpr const char* scaledWindow = "Bresenham";

// The left edge of "Bresenham", with "Original" at the screen's left edge: beside "Original", 8
// pixels apart, when it fits there on the screen; otherwise moved left until its right edge is the
// screen's, over "Original", but never nearer than 64 pixels to the screen's left edge, so a strip
// of "Original" stays in view (and never right of beside, for an "Original" narrower than that).
int scaledWindowX(int originalWidth, int scaledWidth, int screenWidth);

// Creates "Original" at the screen's top left corner with the slider "Scale" (0..500, at 150), and
// "Bresenham" at the top where scaledWindowX puts it for a frame of frameSize at 150 %, each
// window taking the size of its image.
void createViewerWindows(cv::Size frameSize, int screenWidth);

// Places "Bresenham" again by scaledWindowX once both windows have their real widths: the slider
// can make "Original" wider than a narrow frame. Call after the first frame has been shown and
// events processed.
void placeScaledWindow(int screenWidth);

// The slider's position now.
int readScalePercent();

// Shows frame in "Original" and output in "Bresenham"; an empty output (a side of 0) shows as a
// 96 x 96 dark grey square in a light grey frame.
void showFrameAndOutput(const cv::Mat& frame, const cv::Mat& output);

// False once the user has closed either window.
bool viewerWindowsOpen();
