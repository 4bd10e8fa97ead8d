// The two windows, the slider on "Original", and what each frame puts in them.
#pragma once

#include <opencv2/core.hpp>

inline constexpr const char* originalWindow = "Original";
inline constexpr const char* scaledWindow = "Bresenham";

// Creates "Original" with the slider "Scale" (0..500, at 150) and "Bresenham" beside it, each
// window taking the size of its image. frameWidth places "Bresenham" clear of "Original".
void createViewerWindows(int frameWidth);

// Moves "Bresenham" clear of "Original" once "Original" has its real width, which the slider can
// make wider than a narrow frame. Call after the first frame has been shown and events processed.
void keepScaledWindowBesideOriginal();

// The slider's position now.
int readScalePercent();

// Shows frame in "Original" and output in "Bresenham"; an empty output (a side of 0) shows as a
// 96 x 96 black square.
void showFrameAndOutput(const cv::Mat& frame, const cv::Mat& output);

// False once the user has closed either window.
bool viewerWindowsOpen();
