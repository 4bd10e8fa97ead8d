// SPDX-License-Identifier: MIT
#include "window_placement.hpp"

#include <algorithm>

namespace {

constexpr int windowGap = 8;
// The least strip of the work area worth putting "Bresenham" in, below "Original" or beside it,
// where the top edge is kept: its title bar and a little of its image.
constexpr int leastStrip = 48;

}  // namespace

WindowPlacement placeWindows(const WindowSizes& sizes, cv::Rect workArea, TopEdge topEdge) {
    const cv::Size original = sizes.original;
    const cv::Size scaled = sizes.scaled;
    const cv::Point origin = workArea.tl();
    const int width = workArea.width, height = workArea.height;
    const bool topKept = topEdge == TopEdge::kept;
    const int besideX = original.width + windowGap;
    const int roomAboveBar = height - sizes.sliderBarHeight;
    // Where the top edge is kept, an "Original" taller than the work area stays at the top, its
    // slider bar below the bottom edge: no position shows it.
    const int originalTop = std::min(0, height - original.height);
    const int highestOriginal = topKept ? 0 : originalTop;
    const auto at = [&](cv::Point originalAt, cv::Point scaledAt) {
        return WindowPlacement{origin + originalAt, origin + scaledAt};
    };
    const bool fitsBeside = besideX + scaled.width <= width;
    // Too tall to show whole above the slider bar, "Bresenham" is better beside "Original", with
    // its title bar and the top left of its image in view, when half the work area's width is
    // left for it there; a narrower strip would show too little of it.
    const bool tallerThanAboveBar = scaled.height > roomAboveBar;
    const bool halfBeside = 2 * (width - besideX) >= width;
    if (fitsBeside || (tallerThanAboveBar && halfBeside))
        return at({0, highestOriginal}, {besideX, 0});
    const int scaledX = std::max(0, width - scaled.width);
    if (!tallerThanAboveBar || !topKept) {
        const int originalY =
            topKept ? std::max(0, height - original.height) : height - original.height;
        return at({0, originalY}, {scaledX, std::min(0, roomAboveBar - scaled.height)});
    }
    // The top edge kept and "Bresenham" too tall for above the bar: under "Original", clear of the
    // bar, where the work area leaves a strip there; else beside it, where it leaves one there.
    if (height - original.height < leastStrip && width - besideX >= leastStrip)
        return at({0, 0}, {besideX, 0});
    return at({0, 0}, {scaledX, original.height});
}

WindowPlacement withTitleBarsWhollyAbove(const WindowPlacement& placement, const WindowSizes& sizes,
                                         cv::Rect workArea, int originalTitleBar,
                                         int scaledTitleBar) {
    // xfwm4 takes a title bar wholly above only with a row of the window's own area above too.
    const auto whollyAbove = [&](cv::Point corner, int titleBar) {
        const int highest = workArea.y - titleBar - 1;
        if (corner.y < workArea.y && corner.y > highest)
            corner.y = highest;
        return corner;
    };
    WindowPlacement moved = placement;
    moved.original = whollyAbove(placement.original, originalTitleBar);
    // A "Bresenham" over "Original" goes up as far as it must to clear the slider bar again.
    const bool beside = placement.scaled.x >= placement.original.x + sizes.original.width;
    const int barTop = moved.original.y + sizes.original.height - sizes.sliderBarHeight;
    if (!beside)
        moved.scaled.y = std::min(moved.scaled.y, barTop - sizes.scaled.height);
    moved.scaled = whollyAbove(moved.scaled, scaledTitleBar);
    return moved;
}
