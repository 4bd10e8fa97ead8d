// Where "Bresenham" starts: beside "Original" while it fits on the screen, else pulled back onto
// the screen over "Original", but never over all of it.
#include <gtest/gtest.h>

#include "viewer_windows.hpp"

namespace {

struct PlacementCase {
    int originalWidth, scaledWidth, screenWidth;
    int scaledX;
};

TEST(ScaledWindowX, BesideWhileItFitsElseOnTheScreenOverOriginal) {
    const PlacementCase cases[] = {
        {320, 480, 1600, 328},  // room to spare: beside, 8 pixels apart
        {320, 480, 808, 328},   // fits exactly
        {320, 480, 807, 327},   // a pixel short: its right edge on the screen's
        {640, 960, 1200, 240},  // fits on the screen over part of "Original"
        {640, 960, 1024, 64},   // ... over all but the strip
        {640, 960, 1000, 64},   // ... not even then: the strip still shows
        {640, 960, 640, 64},    // wider than the screen
        {3840, 5760, 1920, 64},
        {40, 96, 100, 48},  // "Original" narrower than the strip: beside it, off the screen
    };
    for (const PlacementCase& c : cases)
        EXPECT_EQ(scaledWindowX(c.originalWidth, c.scaledWidth, c.screenWidth), c.scaledX)
            << c.originalWidth << " + " << c.scaledWidth << " on " << c.screenWidth;
}

}  // namespace
