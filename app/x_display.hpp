// SPDX-License-Identifier: MIT
// The X display the windows go to: asked before any window exists, since without one Qt aborts,
// and asked again how large the windows really are, since OpenCV tells neither their full sizes
// nor the window manager's frames around them.
#pragma once

#include <optional>

#include <opencv2/core/types.hpp>

// The size in pixels of the default screen of the display DISPLAY names, or nothing when that
// display cannot be reached (DISPLAY unset, no server there, or one that refuses this user).
std::optional<cv::Size> reachableScreenSize();

// The part of the screen the window manager leaves to windows, its panels left out: its
// _NET_WORKAREA for the current desktop, within the screen; the whole screen where it publishes
// none (or no window manager runs); nothing when the display cannot be reached.
std::optional<cv::Rect> workArea();

// A window of this process as the X server has it.
struct WindowOnScreen {
    unsigned long id = 0;      // the X window
    cv::Point position;        // the top left corner of the window manager's frame, on the root
    cv::Size client;           // the window's own area
    cv::Point clientPosition;  // its top left corner, on the root
    // The window manager's frame around it (title bar and borders): the frame window as the X
    // server has it, invisible borders included, or _NET_FRAME_EXTENTS where that says more; all
    // 0 without one or before it has framed the window.
    int frameLeft = 0, frameRight = 0, frameTop = 0, frameBottom = 0;
};

// The mapped top-level window of this process with exactly this title, or nothing when there is
// none (not mapped yet, or the display is gone).
std::optional<WindowOnScreen> findOwnWindow(const char* title);

// Tells the window manager that the window upper belongs to the window owner (WM_TRANSIENT_FOR),
// so that raising owner raises upper with it and keeps it above; no other window is affected.
// False when the display cannot be reached.
bool keepAboveOwner(unsigned long upper, unsigned long owner);
