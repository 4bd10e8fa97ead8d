// SPDX-License-Identifier: MIT
#include "viewer_windows.hpp"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <optional>

#include <opencv2/highgui.hpp>

#include "frame_pipeline.hpp"
#include "shown_part.hpp"
#include "x_display.hpp"

namespace {

constexpr const char* scaleTrackbar = "Scale";
constexpr int initialScalePercent = 150;
constexpr int maximumScalePercent = 500;
// How many frames to wait for the windows to be mapped, before leaving them where they are.
constexpr int placementFrames = 50;
// How long the windows must stay put after a placement before they count as settled, so that a
// move after that is the user's; and how many times the viewer places again on the window
// manager's answer to one placement before it takes the answer as it is.
constexpr auto settleTime = std::chrono::milliseconds(300);
constexpr int settleLooks = 3;
constexpr int answerRounds = 4;
// The largest difference between where a window was asked to go and where it went that is taken
// for an offset the window manager adds (its frame's, counted twice or not at all), not a place of
// its own choosing.
constexpr int largestOffset = 64;
// The smallest window Qt makes around an image, and the width the slider keeps "Original" at:
// measured under Xvfb with Debian 12's Qt 5. Qt stretches a smaller image to fill it.
constexpr int smallestWindowSide = 69;
constexpr int smallestOriginalWidth = 216;
// The slider bar's height before "Original" can be measured (the same Qt).
constexpr int estimatedSliderBarHeight = 25;
// What "Bresenham" shows when the target has a side of 0: larger than the smallest window, and
// grey in a lighter frame, so it stands out from a black desktop.
constexpr int emptyOutputSide = 96;
constexpr int emptyOutputFrameWidth = 4;
const cv::Scalar emptyOutputFill(64, 64, 64);
const cv::Scalar emptyOutputFrame(160, 160, 160);

// Without GUI_NORMAL the Qt backend adds a toolbar and status bar that widen the window far past
// its image.
constexpr int windowFlags = cv::WINDOW_AUTOSIZE | cv::WINDOW_GUI_NORMAL;

bool windowVisible(const char* name) {
    return cv::getWindowProperty(name, cv::WND_PROP_VISIBLE) > 0;
}

const cv::Mat& emptyOutputSquare() {
    static const cv::Mat square = [] {
        cv::Mat image(emptyOutputSide, emptyOutputSide, CV_8UC3, emptyOutputFrame);
        const int inner = emptyOutputSide - 2 * emptyOutputFrameWidth;
        image(cv::Rect(emptyOutputFrameWidth, emptyOutputFrameWidth, inner, inner)) =
            emptyOutputFill;
        return image;
    }();
    return square;
}

// The size a window shows an image at: its own, each side at least the window's smallest. Qt
// would centre a smaller image on its own light grey, or stretch it when below its smallest
// window.
cv::Size shownSize(cv::Size image, cv::Size smallest) {
    return {std::max(image.width, smallest.width), std::max(image.height, smallest.height)};
}

// The image itself, or the image at the top left of a canvas of its shown size on the empty
// square's grey.
const cv::Mat& atTrueSize(const cv::Mat& image, cv::Size smallest, cv::Mat& canvas) {
    const cv::Size shown = shownSize(image.size(), smallest);
    if (shown == image.size())
        return image;
    canvas.create(shown, image.type());
    canvas.setTo(emptyOutputFill);
    image.copyTo(canvas(cv::Rect(0, 0, image.cols, image.rows)));
    return canvas;
}

const cv::Size smallestOriginal(smallestOriginalWidth, smallestWindowSide);
const cv::Size smallestScaled(smallestWindowSide, smallestWindowSide);

cv::Size shownScaledSize(cv::Size output) {
    return output.empty() ? emptyOutputSquare().size() : shownSize(output, smallestScaled);
}

cv::Size withFrame(cv::Size client, const WindowOnScreen& window) {
    return {client.width + window.frameLeft + window.frameRight,
            client.height + window.frameTop + window.frameBottom};
}

cv::Rect workAreaOr(cv::Size screen) {
    return workArea().value_or(cv::Rect({0, 0}, screen));
}

using Clock = std::chrono::steady_clock;

// The windows, what they show, and where the viewer has put them: all that lasts between frames.
class ViewerWindows {
  public:
    void create(cv::Size frameSize, cv::Size screen);
    void follow(cv::Size frameSize, cv::Size outputSize, cv::Size screen);
    void show(const cv::Mat& frame, const cv::Mat& output);

  private:
    bool showsLastImages(const WindowOnScreen& original, const WindowOnScreen& scaled,
                         int imageHeight) const;
    void place(const WindowOnScreen& original, const WindowOnScreen& scaled, cv::Size screen);
    void ask(const WindowLayout& layout, const WindowSizes& sizes);
    bool takeAnswer(const WindowPlacement& seen, const WindowOnScreen& original,
                    const WindowOnScreen& scaled, cv::Size screen);

    bool following = true;  // false once the user has moved a window, or it never mapped
    bool placed = false;    // placed once from the X server's sizes
    int framesToMap = placementFrames;
    int sliderBarHeight = 0;              // with the frame's bottom border
    cv::Size originalImage, scaledImage;  // the shown sizes the last placement was for
    TopEdge topEdge = TopEdge::passable;  // kept, once the window manager has shown it keeps it
    int topEdgeRefusals = 0;
    bool titleBarsWhollyAbove = false;  // once a title bar partly above has been refused
    int placements = 0;                 // for new sizes

    // The last placement and what was asked of Qt for it: the placement past the offsets the
    // window manager was seen to add.
    WindowPlacement placement;
    cv::Point originalOffset, scaledOffset;
    // The most of each image the last placement lets its window show, and which rows of
    // "Bresenham"'s.
    cv::Size originalMost{INT_MAX, INT_MAX}, scaledMost{INT_MAX, INT_MAX};
    bool scaledLastRows = false;
    cv::Rect area;  // the work area it was for
    // Until the windows settle after a placement, where they were last seen, since when, in how
    // many looks, and how many placements the window manager's answers have brought.
    bool settled = false;
    WindowPlacement lastSeen;
    Clock::time_point seenSince;
    int looksAtLastSeen = 0;
    int rounds = 0;
    bool answered = false;  // since the last placement for new sizes, with where it was
    WindowPlacement lastAnswer;

    // The sizes of the images show showed last; empty before the first. The canvases are kept
    // from frame to frame: a tiny source gives tiny images all along.
    cv::Size lastOriginalImage, lastScaledImage;
    cv::Mat originalCanvas, scaledCanvas;
};

void ViewerWindows::create(cv::Size frameSize, cv::Size screen) {
    const cv::Size target =
        computeTargetSize(frameSize.width, frameSize.height, initialScalePercent);
    WindowSizes sizes;
    const cv::Size originalShown = shownSize(frameSize, smallestOriginal);
    sizes.original = {originalShown.width, originalShown.height + estimatedSliderBarHeight};
    sizes.sliderBarHeight = estimatedSliderBarHeight;
    sizes.scaled = shownScaledSize(target);
    sizes.originalImage = originalShown;
    sizes.scaledImage = sizes.scaled;
    cv::namedWindow(originalWindow, windowFlags);
    cv::namedWindow(scaledWindow, windowFlags);
    area = workAreaOr(screen);
    ask(placeWindows(sizes, area, topEdge), sizes);
    // No value pointer: OpenCV 4.6 deprecates it, and the value is only polled anyway.
    cv::createTrackbar(scaleTrackbar, originalWindow, nullptr, maximumScalePercent);
    cv::setTrackbarPos(scaleTrackbar, originalWindow, initialScalePercent);
}

// Through Qt, which keeps the position it asked for when it resizes a window later. (A request
// of the position alone through Xlib was tried as well: under none of the seven window managers
// did it change where a window went.)
void ViewerWindows::ask(const WindowLayout& layout, const WindowSizes& sizes) {
    const WindowPlacement& wanted = layout.at;
    placement = wanted;
    originalMost = mostShown(sizes.originalImage, layout.originalShown);
    scaledMost = mostShown(sizes.scaledImage, layout.scaledShown);
    scaledLastRows = layout.scaledLastRows;
    const cv::Point originalAt = wanted.original + originalOffset;
    const cv::Point scaledAt = wanted.scaled + scaledOffset;
    cv::moveWindow(originalWindow, originalAt.x, originalAt.y);
    cv::moveWindow(scaledWindow, scaledAt.x, scaledAt.y);
    settled = false;
    looksAtLastSeen = 0;
    seenSince = Clock::now();
}

// Whether the X server has the windows at the size of the last images shown, and Qt has laid out
// "Original" for its image.
bool ViewerWindows::showsLastImages(const WindowOnScreen& original, const WindowOnScreen& scaled,
                                    int imageHeight) const {
    return !lastScaledImage.empty() && scaled.client == lastScaledImage &&
           original.client.width >= lastOriginalImage.width &&
           imageHeight == lastOriginalImage.height && original.client.height > imageHeight;
}

void ViewerWindows::place(const WindowOnScreen& original, const WindowOnScreen& scaled,
                          cv::Size screen) {
    // From the sizes the images are about to give the windows, which the X server may not have
    // yet. "Original" is never narrower than Qt has made it (its slider), and keeps its width in
    // practice: OpenCV's capture delivers every frame at the first frame's size.
    WindowSizes sizes;
    sizes.original = withFrame({std::max(originalImage.width, original.client.width),
                                originalImage.height + sliderBarHeight - original.frameBottom},
                               original);
    sizes.sliderBarHeight = sliderBarHeight;
    sizes.scaled = withFrame(scaledImage, scaled);
    sizes.originalImage = originalImage;
    sizes.scaledImage = scaledImage;
    area = workAreaOr(screen);
    WindowLayout wanted = placeWindows(sizes, area, topEdge);
    if (titleBarsWhollyAbove)
        wanted.at =
            withTitleBarsWhollyAbove(wanted.at, sizes, area, original.frameTop, scaled.frameTop);
    ask(wanted, sizes);
}

// The windows settled elsewhere than asked, right after a placement: the window manager's answer.
// A window kept lower than asked above the top edge, its own area at the top or below, or put
// farther than an offset from a place past the work area's edges, is a refusal of the top edge
// (below, how many tell that the window manager keeps it); a difference of a frame's width or less
// is an offset it adds to what it is asked, asked past from now on. Places again and returns true
// on either; false on anything else, which is where the window manager keeps the windows.
bool ViewerWindows::takeAnswer(const WindowPlacement& seen, const WindowOnScreen& original,
                               const WindowOnScreen& scaled, cv::Size screen) {
    bool refused = false, partlyAbove = false, offset = false;
    const auto learn = [&](cv::Point asked, cv::Point landed, cv::Point landedBefore,
                           const WindowOnScreen& window, cv::Point& windowOffset) {
        const cv::Point difference = asked - landed;
        const bool topRefused =
            asked.y < area.y && landed.y > asked.y && window.clientPosition.y >= area.y;
        // Asked to run past the work area's edges, put farther off than an offset: icewm puts a
        // window larger than the work area at its top left.
        const cv::Rect askedFrame(asked, withFrame(window.client, window));
        const bool edgesRefused =
            (askedFrame & area) != askedFrame &&
            (std::abs(difference.x) > largestOffset || std::abs(difference.y) > largestOffset);
        const bool refusedHere = topRefused || edgesRefused;
        refused = refused || refusedHere;
        partlyAbove = partlyAbove || (topRefused && asked.y > area.y - window.frameTop);
        if (answered && landed == landedBefore) {
            // Asked past the offset, it landed where it did before: no offset but a place the
            // window manager keeps it at.
            windowOffset = {};
            return;
        }
        if (std::abs(difference.x) <= largestOffset && difference.x != 0) {
            windowOffset.x += difference.x;
            offset = true;
        }
        if (!refusedHere && std::abs(difference.y) <= largestOffset && difference.y != 0) {
            windowOffset.y += difference.y;
            offset = true;
        }
    };
    learn(placement.original, seen.original, lastAnswer.original, original, originalOffset);
    learn(placement.scaled, seen.scaled, lastAnswer.scaled, scaled, scaledOffset);
    answered = true;
    lastAnswer = seen;
    // xfwm4 refuses a title bar partly above the top edge, not one wholly above, and refuses
    // even that as it maps a window: a refusal of a title bar partly above is asked again wholly
    // above, then a refusal of the first placement once more; another tells the top edge is kept.
    if (refused && partlyAbove && !titleBarsWhollyAbove)
        titleBarsWhollyAbove = true;
    else if (refused && (++topEdgeRefusals >= 2 || placements > 1))
        topEdge = TopEdge::kept;
    if (!refused && !offset)
        return false;
    ++rounds;
    place(original, scaled, screen);
    return true;
}

void ViewerWindows::follow(cv::Size frameSize, cv::Size outputSize, cv::Size screen) {
    const cv::Size originalShown = shownSize(frameSize, smallestOriginal);
    const cv::Size scaledShown = shownScaledSize(outputSize);
    const bool newSizes = !placed || originalShown != originalImage || scaledShown != scaledImage;
    if (!following || (settled && !newSizes))
        return;
    const std::optional<WindowOnScreen> original = findOwnWindow(originalWindow);
    const std::optional<WindowOnScreen> scaled = findOwnWindow(scaledWindow);
    // The image fills "Original" down to the slider bar.
    const int imageHeight = cv::getWindowImageRect(originalWindow).height;
    if (!placed) {
        if (!(original && scaled && showsLastImages(*original, *scaled, imageHeight))) {
            // Not mapped yet, or not yet at the size of the first images: the first frames.
            if (--framesToMap == 0)
                following = false;
            return;
        }
        // From now on "Bresenham" stays above "Original", however a window manager stacks a
        // window it raises on a click.
        sliderBarHeight = original->client.height - imageHeight + original->frameBottom;
        keepAboveOwner(scaled->id, original->id);
    }
    if (!original || !scaled)
        return;  // gone: the run is ending
    const WindowPlacement seen{original->position, scaled->position};
    if (placed && !settled) {
        // Still at the last sizes and where they were last seen, for long enough: settled.
        const bool atLastSizes = scaled->client == lastScaledImage;
        if (!(seen == lastSeen) || !atLastSizes) {
            lastSeen = seen;
            looksAtLastSeen = 0;
            seenSince = Clock::now();
            return;
        }
        if (++looksAtLastSeen < settleLooks || Clock::now() - seenSince < settleTime)
            return;
        // Only at the sizes placed for is where they are an answer to the placement: a window
        // that shrank off the screen since, openbox brings back.
        if (!newSizes && !(seen == placement) && rounds < answerRounds &&
            takeAnswer(seen, *original, *scaled, screen))
            return;
        settled = true;  // where the window manager keeps them, if not where asked
        lastSeen = seen;
        if (!newSizes)
            return;
    } else if (placed && !(seen == lastSeen)) {
        following = false;  // moved after they settled: the user's place from now on
        return;
    }
    originalImage = originalShown;
    scaledImage = scaledShown;
    placed = true;
    ++placements;
    rounds = 0;
    answered = false;
    place(*original, *scaled, screen);
}

void ViewerWindows::show(const cv::Mat& frame, const cv::Mat& output) {
    // Only what is shown is cut: the scaled frame is whole.
    const cv::Mat originalShown =
        shownPart(atTrueSize(frame, smallestOriginal, originalCanvas), originalMost, false);
    const cv::Mat scaledShown = shownPart(
        output.empty() ? emptyOutputSquare() : atTrueSize(output, smallestScaled, scaledCanvas),
        scaledMost, scaledLastRows);
    cv::imshow(originalWindow, originalShown);
    cv::imshow(scaledWindow, scaledShown);
    lastOriginalImage = originalShown.size();
    lastScaledImage = scaledShown.size();
}

// The one set of windows a run has.
ViewerWindows windows;

}  // namespace

void createViewerWindows(cv::Size frameSize, cv::Size screen) {
    windows.create(frameSize, screen);
}

void followScale(cv::Size frameSize, cv::Size outputSize, cv::Size screen) {
    windows.follow(frameSize, outputSize, screen);
}

int readScalePercent() {
    return cv::getTrackbarPos(scaleTrackbar, originalWindow);
}

void showFrameAndOutput(const cv::Mat& frame, const cv::Mat& output) {
    windows.show(frame, output);
}

bool viewerWindowsOpen() {
    return windowVisible(originalWindow) && windowVisible(scaledWindow);
}
