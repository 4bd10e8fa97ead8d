// SPDX-License-Identifier: MIT
// Where the two windows go, from their sizes and the work area alone: no X, no Qt.
#pragma once

#include <opencv2/core/types.hpp>

// The windows as the placement sees them: each with the window manager's frame (title bar and
// borders, invisible ones too) counted, and the slider bar along the bottom of "Original" with the
// frame's bottom edge below it.
struct WindowSizes {
    cv::Size original;
    int sliderBarHeight = 0;
    cv::Size scaled;
};

// Where the top left corner of each window's frame goes, on the root window.
struct WindowPlacement {
    cv::Point original, scaled;
    bool operator==(const WindowPlacement& other) const {
        return original == other.original && scaled == other.scaled;
    }
};

// What the window manager lets a window do: openbox and fvwm put a window wherever it asks, above
// the top edge too; icewm, metacity and xfwm4 keep its title bar in the work area.
enum class TopEdge { passable, kept };

// Keeps the slider bar in the work area (the screen less the panels) and clear of "Bresenham",
// then keeps the title bars in it where it can, then shows as much of "Bresenham" as it can.
// "Original" sits at the work area's left edge. Side by side, 8 pixels apart: "Original" at the
// top (moved up only as far as its bottom edge must to be in the work area, where the top edge is
// passable), "Bresenham" beside it at the top; so where both fit, and where "Bresenham" is too
// tall to fit above the slider bar but half the work area's width is left beside "Original" (its
// top left then shows). Otherwise "Original" has its bottom edge on the work area's, and
// "Bresenham" lies over it above the slider bar with its right edge on the work area's (its left
// edge, if it is wider): at the top, or, too tall for that, moved up past the top edge as far as
// it must to clear the bar. Where the top edge is kept, nothing goes above it, so a "Bresenham"
// too tall for above the bar goes below "Original" instead, its title bar just under the slider
// bar, and "Original" to the top.
WindowPlacement placeWindows(const WindowSizes& sizes, cv::Rect workArea, TopEdge topEdge);

// For a window manager that refuses a title bar partly above the top edge but takes one wholly
// above it, with a row of the window's own area (xfwm4): each window of placement, placed for
// sizes, that is partly above goes up that far, and a "Bresenham" over "Original" as far as it
// must to clear the slider bar again, which keeps the bar in the work area and clear of it. The
// title bars are the heights of the frames above the windows' own areas.
WindowPlacement withTitleBarsWhollyAbove(const WindowPlacement& placement, const WindowSizes& sizes,
                                         cv::Rect workArea, int originalTitleBar,
                                         int scaledTitleBar);
