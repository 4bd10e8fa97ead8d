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
    // The images within them: what a window that must be smaller shows less of.
    cv::Size originalImage{}, scaledImage{};
};

// Where the top left corner of each window's frame goes, on the root window.
struct WindowPlacement {
    cv::Point original, scaled;
    bool operator==(const WindowPlacement& other) const {
        return original == other.original && scaled == other.scaled;
    }
};

// What the window manager lets a window do: openbox and fvwm put a window wherever it asks, above
// the top edge too; icewm and metacity keep its title bar in the work area, a window that fits
// the work area wholly in it and (icewm) a larger one at its top left.
enum class TopEdge { passable, kept };

// Where the windows go, and how much of each image they show: the whole image, but where the top
// edge is kept and the window would run past the work area.
struct WindowLayout {
    WindowPlacement at;
    cv::Size originalShown, scaledShown;
    // Which rows of the image "Bresenham" shows when it shows fewer: the last (over "Original",
    // as a window there past the top edge shows them) or the first (beside it). Columns are
    // always the first.
    bool scaledLastRows = false;
};

// Keeps the slider bar in the work area (the screen less the panels) and clear of "Bresenham",
// then keeps the title bars in it where it can, then shows as much of "Bresenham" as it can.
// "Original" sits at the work area's left edge. Side by side, 8 pixels apart: "Original" at the
// top (moved up only as far as its bottom edge must to be in the work area, where the top edge is
// passable), "Bresenham" beside it at the top; so where both fit, and where "Bresenham" is too
// tall to fit above the slider bar but half the work area's width is left beside "Original" (its
// top left then shows). Otherwise "Original" has its bottom edge on the work area's, and
// "Bresenham" lies over it above the slider bar with its right edge on the work area's (its left
// edge, if it is wider): at the top, or, too tall for that, moved up past the top edge as far as
// it must to clear the bar.
// Where the top edge is kept, nothing goes above it or past the work area: the same places, but
// a window that would run past the work area shows less of its image, never fewer than 96 rows
// or columns of it (the empty output's square) where it has more. "Original" taller than the
// work area shows the first rows of its image, its slider bar on the work area's bottom edge.
// "Bresenham" beside "Original" shows the top left of its image, as much as the work area has
// beside "Original"; over "Original", the last rows (the left part, if it is wider), as many as
// the work area has above the slider bar: what openbox shows of it there, with its title bar.
WindowLayout placeWindows(const WindowSizes& sizes, cv::Rect workArea, TopEdge topEdge);

// For a window manager that refuses a title bar partly above the top edge but takes one wholly
// above it, with a row of the window's own area (xfwm4): each window of placement, placed for
// sizes, that is partly above goes up that far, and a "Bresenham" over "Original" as far as it
// must to clear the slider bar again, which keeps the bar in the work area and clear of it. The
// title bars are the heights of the frames above the windows' own areas.
WindowPlacement withTitleBarsWhollyAbove(const WindowPlacement& placement, const WindowSizes& sizes,
                                         cv::Rect workArea, int originalTitleBar,
                                         int scaledTitleBar);
