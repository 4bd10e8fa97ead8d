// The X display the windows go to: asked before any window exists, since without one Qt aborts,
// and asked again where the windows really are, since OpenCV tells neither their frames nor their
// full sizes.
#pragma once

#include <optional>

#include <opencv2/core/types.hpp>

// The size in pixels of the default screen of the display DISPLAY names, or nothing when that
// display cannot be reached (DISPLAY unset, no server there, or one that refuses this user).
std::optional<cv::Size> reachableScreenSize();

// A window of this process as the X server has it.
struct WindowOnScreen {
    cv::Rect client;  // the window's own area, on the root window
    // The window manager's frame around it (title bar and borders), as the window manager
    // reports it; all 0 without one or before it has framed the window.
    int frameLeft = 0, frameRight = 0, frameTop = 0, frameBottom = 0;
};

// The mapped top-level window of this process with exactly this title, or nothing when there is
// none (not mapped yet, or the display is gone).
std::optional<WindowOnScreen> findOwnWindow(const char* title);
