// SPDX-License-Identifier: MIT
// Where the windows go: side by side at the top while they fit, or while "Bresenham" is too tall
// for the room above the slider bar and half the work area is left beside "Original"; else
// "Original" down to the work area's bottom edge and "Bresenham" over it, clear of the slider bar;
// nothing above the top edge where the window manager keeps it, and there each window showing
// only as much of its image as fits the room it is given.
#include <gtest/gtest.h>

#include "window_placement.hpp"

namespace {

struct PlacementCase {
    const char* name;
    WindowSizes sizes;
    cv::Size screen;
    cv::Point original, scaled;
};

TEST(PlaceWindows, SliderBarOnTheScreenAndClearOfBresenham) {
    // Sizes as openbox frames them (1-pixel borders, a 20-pixel title bar) unless told; the
    // slider bar is 25 pixels high with the frame's bottom border.
    const PlacementCase cases[] = {
        {"room to spare", {{642, 526}, 26, {962, 741}}, {1920, 1080}, {0, 0}, {650, 0}},
        {"fits exactly", {{640, 505}, 25, {960, 720}}, {1608, 768}, {0, 0}, {648, 0}},
        // A pixel short: "Original" down to the bottom edge, "Bresenham" at the top right.
        {"a pixel short", {{640, 505}, 25, {960, 720}}, {1607, 768}, {0, 263}, {647, 0}},
        {"above the bar exactly", {{642, 526}, 26, {962, 741}}, {1024, 767}, {0, 241}, {62, 0}},
        {"a pixel too tall for above the bar",
         {{642, 526}, 26, {962, 741}},
         {1024, 766},
         {0, 240},
         {62, -1}},
        // An HD frame on a laptop screen: both windows moved up, the bar at the bottom edge.
        {"both taller and wider than the screen",
         {{1922, 1126}, 26, {2882, 1641}},
         {1024, 768},
         {0, -358},
         {0, -899}},
        {"side by side, Original taller than the screen",
         {{218, 115}, 26, {71, 90}},
         {400, 100},
         {0, -15},
         {226, 0}},
        {"no window manager, an HD frame on an HD screen",
         {{1920, 1105}, 25, {2880, 1620}},
         {1920, 1080},
         {0, -25},
         {0, -565}},
        // 640 x 480 at 300 %: too tall for above the bar, so beside "Original" with its title bar
        // on the screen, running past the right and bottom edges, where half the screen is left.
        {"too tall, half the screen beside",
         {{642, 526}, 26, {1922, 1461}},
         {1300, 768},
         {0, 0},
         {650, 0}},
        {"too tall, a pixel short of half the screen beside",
         {{642, 526}, 26, {1922, 1461}},
         {1299, 768},
         {0, 242},
         {0, -719}},
        {"a pixel too tall for above the bar, half the screen beside",
         {{642, 526}, 26, {962, 742}},
         {1300, 767},
         {0, 0},
         {650, 0}},
        {"too tall beside a tall Original",
         {{642, 1000}, 26, {1922, 1461}},
         {1300, 768},
         {0, -232},
         {650, 0}},
    };
    for (const PlacementCase& c : cases) {
        const WindowPlacement placement =
            placeWindows(c.sizes, cv::Rect({0, 0}, c.screen), TopEdge::passable).at;
        EXPECT_EQ(placement.original, c.original) << c.name;
        EXPECT_EQ(placement.scaled, c.scaled) << c.name;
    }
}

struct AreaCase {
    const char* name;
    WindowSizes sizes;
    cv::Rect workArea;
    TopEdge topEdge;
    cv::Point original, scaled;
};

TEST(PlaceWindows, InTheWorkAreaAndBelowAKeptTopEdge) {
    // Frames as icewm's (5-pixel borders, a 24-pixel title bar), jwm's and metacity's.
    const AreaCase cases[] = {
        // A panel along the bottom (jwm's tray): the slider bar on the panel's top, not the
        // screen's bottom edge.
        {"a panel below",
         {{648, 536}, 31, {968, 700}},
         {0, 0, 1366, 743},
         TopEdge::passable,
         {0, 207},
         {398, 0}},
        // A panel along the top: the windows start under it.
        {"a panel above, side by side",
         {{650, 534}, 30, {970, 749}},
         {0, 30, 1920, 1050},
         TopEdge::passable,
         {0, 30},
         {658, 30}},
        // fvwm's pager at the right: "Bresenham" at the work area's right edge.
        {"a pager beside",
         {{650, 533}, 30, {970, 748}},
         {0, 0, 1246, 768},
         TopEdge::passable,
         {0, 235},
         {276, -10}},
        // The top edge kept: a "Bresenham" that fits above the bar stays at the top.
        {"kept, Bresenham fits above the bar",
         {{650, 534}, 30, {970, 700}},
         {0, 0, 1366, 742},
         TopEdge::kept,
         {0, 208},
         {396, 0}},
        // The same sizes with the top edge passable: "Original" up until its bar is in view.
        {"passable, Original taller than the work area, side by side",
         {{650, 1100}, 30, {100, 100}},
         {0, 0, 1366, 768},
         TopEdge::passable,
         {0, -332},
         {658, 0}},
    };
    for (const AreaCase& c : cases) {
        const WindowPlacement placement = placeWindows(c.sizes, c.workArea, c.topEdge).at;
        EXPECT_EQ(placement.original, c.original) << c.name;
        EXPECT_EQ(placement.scaled, c.scaled) << c.name;
    }
}

struct CutCase {
    const char* name;
    WindowSizes sizes;
    cv::Rect workArea;
    TopEdge topEdge;
    cv::Point original, scaled;
    cv::Size originalShown, scaledShown;
    bool scaledLastRows;
};

TEST(PlaceWindows, WhereTheTopEdgeIsKeptShowsWhatFits) {
    // icewm's frames: 5-pixel borders and a 24-pixel title bar, so a window is its image and
    // 10 x 29 pixels more, "Original" 10 x 54 with its slider bar.
    const WindowSizes vga150{{650, 534}, 30, {970, 749}, {640, 480}, {960, 720}};
    const WindowSizes hd150{{1930, 1134}, 30, {2890, 1649}, {1920, 1080}, {2880, 1620}};
    const CutCase cases[] = {
        // Too tall for above the bar, half the work area beside: the top left, as much as fits
        // beside "Original".
        {"beside Original",
         vga150,
         {0, 0, 1366, 742},
         TopEdge::kept,
         {0, 0},
         {658, 0},
         {640, 480},
         {698, 713},
         false},
        // "Original" taller than the work area shows its first rows, its bar on the bottom edge;
        // "Bresenham" over it its last rows, left part first, down to the bar's top.
        {"over Original",
         hd150,
         {0, 0, 1024, 742},
         TopEdge::kept,
         {0, 0},
         {0, 0},
         {1920, 688},
         {1014, 683},
         true},
        // Below a panel along the top: counted from the work area's top.
        {"over Original under a panel",
         hd150,
         {0, 30, 1024, 738},
         TopEdge::kept,
         {0, 30},
         {0, 30},
         {1920, 684},
         {1014, 679},
         true},
        // Where the top edge is passable nothing is cut: both go up past it.
        {"passable",
         hd150,
         {0, 0, 1024, 742},
         TopEdge::passable,
         {0, -392},
         {0, -937},
         {1920, 1080},
         {2880, 1620},
         true},
        // Nothing cut where the windows fit: the 0 % square at the top right.
        {"kept, all fits",
         {{650, 534}, 30, {106, 125}, {640, 480}, {96, 96}},
         {0, 0, 1366, 742},
         TopEdge::kept,
         {0, 0},
         {658, 0},
         {640, 480},
         {96, 96},
         false},
        // Never fewer than 96 rows, though the window then runs past the bottom edge.
        {"the fewest rows",
         {{650, 534}, 30, {106, 125}, {640, 480}, {96, 96}},
         {0, 0, 1366, 120},
         TopEdge::kept,
         {0, 0},
         {658, 0},
         {640, 96},
         {96, 96},
         false},
    };
    for (const CutCase& c : cases) {
        const WindowLayout layout = placeWindows(c.sizes, c.workArea, c.topEdge);
        EXPECT_EQ(layout.at.original, c.original) << c.name;
        EXPECT_EQ(layout.at.scaled, c.scaled) << c.name;
        EXPECT_EQ(layout.originalShown, c.originalShown) << c.name;
        EXPECT_EQ(layout.scaledShown, c.scaledShown) << c.name;
        EXPECT_EQ(layout.scaledLastRows, c.scaledLastRows) << c.name;
    }
}

TEST(WithTitleBarsWhollyAbove, MovesUpAWindowPartlyAboveTheTopEdgeAndBresenhamOverIt) {
    // xfwm4's frames: a 29-pixel title bar. A 1280 x 720 source on 1366 x 768: "Original" 11
    // rows above the top goes on up to 30, and "Bresenham" over it until it clears the bar again.
    const WindowSizes over{{1290, 779}, 34, {1930, 1114}};
    const cv::Rect area(0, 0, 1366, 768);
    const WindowPlacement moved =
        withTitleBarsWhollyAbove({{0, -11}, {0, -376}}, over, area, 29, 29);
    EXPECT_EQ(moved.original, cv::Point(0, -30));
    EXPECT_EQ(moved.scaled, cv::Point(0, -399));
    // A small "Bresenham" at the top right, clear of the bar however high "Original" goes, stays.
    const WindowSizes small{{1290, 779}, 34, {106, 130}};
    const WindowPlacement smallMoved =
        withTitleBarsWhollyAbove({{0, -11}, {1260, 0}}, small, area, 29, 29);
    EXPECT_EQ(smallMoved.original, cv::Point(0, -30));
    EXPECT_EQ(smallMoved.scaled, cv::Point(1260, 0));
    // Beside "Original", "Bresenham" at the top stays; one partly above goes up alone.
    const WindowSizes beside{{650, 1100}, 30, {100, 100}};
    const WindowPlacement besideMoved =
        withTitleBarsWhollyAbove({{0, -332}, {658, 0}}, beside, area, 29, 29);
    EXPECT_EQ(besideMoved.original, cv::Point(0, -332));
    EXPECT_EQ(besideMoved.scaled, cv::Point(658, 0));
    const WindowPlacement scaledAlone =
        withTitleBarsWhollyAbove({{0, 0}, {658, -5}}, beside, area, 29, 29);
    EXPECT_EQ(scaledAlone.original, cv::Point(0, 0));
    EXPECT_EQ(scaledAlone.scaled, cv::Point(658, -30));
    // Below a panel along the top, counted from the work area's top.
    const WindowPlacement underPanel =
        withTitleBarsWhollyAbove({{0, 20}, {700, 30}}, beside, {0, 30, 1366, 738}, 29, 29);
    EXPECT_EQ(underPanel.original, cv::Point(0, 0));
    EXPECT_EQ(underPanel.scaled, cv::Point(700, 30));
}

}  // namespace
