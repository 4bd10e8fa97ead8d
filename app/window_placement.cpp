// SPDX-License-Identifier: MIT
#include "window_placement.hpp"

#include <algorithm>

namespace {

constexpr int windowGap = 8;
// The fewest rows or columns of its image a window that shows less of it still shows.
constexpr int leastShown = 96;

// How much of an image, in a window of size window, shows in room: all of it that fits, never
// fewer than leastShown rows or columns (or all, where it has fewer).
cv::Size shownIn(cv::Size window, cv::Size image, cv::Size room) {
    const auto side = [](int window, int image, int room) {
        return std::max(std::min(image, leastShown), image - std::max(0, window - room));
    };
    return {side(window.width, image.width, room.width),
            side(window.height, image.height, room.height)};
}

// The window's size once it shows only shown of image.
cv::Size showing(cv::Size window, cv::Size image, cv::Size shown) {
    return window - (image - shown);
}

}  // namespace

WindowLayout placeWindows(const WindowSizes& sizes, cv::Rect workArea, TopEdge topEdge) {
    const cv::Point origin = workArea.tl();
    const int width = workArea.width, height = workArea.height;
    const bool topKept = topEdge == TopEdge::kept;
    WindowLayout layout;
    layout.originalShown = sizes.originalImage;
    layout.scaledShown = sizes.scaledImage;
    cv::Size original = sizes.original;
    if (topKept) {
        // Only rows: "Original" wider than the work area keeps its label and the slider track's
        // start at the left edge, in reach.
        layout.originalShown.height =
            shownIn(original, sizes.originalImage, {original.width, height}).height;
        original = showing(original, sizes.originalImage, layout.originalShown);
    }
    const cv::Size scaled = sizes.scaled;
    const int besideX = original.width + windowGap;
    const int roomAboveBar = height - sizes.sliderBarHeight;
    const auto at = [&](cv::Point originalAt, cv::Point scaledAt) {
        layout.at = {origin + originalAt, origin + scaledAt};
        return layout;
    };
    // "Bresenham" within room, where the top edge is kept; its size then.
    const auto scaledIn = [&](cv::Size room) {
        if (topKept)
            layout.scaledShown = shownIn(scaled, sizes.scaledImage, room);
        return showing(scaled, sizes.scaledImage, layout.scaledShown);
    };
    const bool fitsBeside = besideX + scaled.width <= width;
    // Too tall to show whole above the slider bar, "Bresenham" is better beside "Original", with
    // its title bar and the top left of its image in view, when half the work area's width is
    // left for it there; a narrower strip would show too little of it.
    const bool tallerThanAboveBar = scaled.height > roomAboveBar;
    const bool halfBeside = 2 * (width - besideX) >= width;
    // Up past the top edge, where it is passable, as far as y; else at the top.
    const auto upTo = [&](int y) { return topKept ? std::max(0, y) : y; };
    if (fitsBeside || (tallerThanAboveBar && halfBeside)) {
        scaledIn({width - besideX, height});
        return at({0, upTo(std::min(0, height - original.height))}, {besideX, 0});
    }
    layout.scaledLastRows = true;
    const cv::Size over = scaledIn({width, roomAboveBar});
    return at({0, upTo(height - original.height)},
              {std::max(0, width - over.width), upTo(std::min(0, roomAboveBar - over.height))});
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
