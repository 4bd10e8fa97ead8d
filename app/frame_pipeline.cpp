// SPDX-License-Identifier: MIT
#include "frame_pipeline.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>

#include "frame_memory.hpp"
#include "scaling/image.hpp"
#include "scaling/plan.hpp"
#include "scaling/scaling.hpp"

namespace {

constexpr float midpointFraction = 0.5f;

// What the frame loop reports when the scaler's plan cannot be had.
struct NoMemoryForPlan : std::bad_alloc {
    const char* what() const noexcept override { return "out of memory for scaling the frame"; }
};

std::int64_t alignWidth(std::int64_t width) {
    switch (width % 4) {
        case 1:
            return width - 1;
        case 2:
            return width - 2;
        case 3:
            return width + 1;
        default:
            return width;
    }
}

// 32-bit products stay exact for every frame OpenCV can hold; the 64-bit arithmetic only keeps
// absurd arguments from overflowing. The width stays a multiple of 4, the height need not.
int clampSide(std::int64_t side, std::int64_t largest) {
    return static_cast<int>(std::clamp<std::int64_t>(side, 0, largest));
}

// The frame's channels that become colour channels 0, 1 and 2: a grey channel repeated, channels
// past the third dropped.
std::array<int, 3> colourChannelsOf(const cv::Mat& frame) {
    const int last = frame.channels() - 1;
    return {0, std::min(1, last), std::min(2, last)};
}

// The colour channels of the frame as 8-bit colour: the high byte of each sample, flip moving
// signed depths up by half their range. Only those three channels are read, and the pixels are
// walked by pointer, so rows of any length and channel count work.
template <typename Sample, unsigned flip>
void highBytesOf(const cv::Mat& frame, cv::Mat& colour) {
    constexpr int shift = 8 * (sizeof(Sample) - 1);
    using Bits = std::make_unsigned_t<Sample>;
    const std::array<int, 3> channel = colourChannelsOf(frame);
    const int channels = frame.channels();
    for (int y = 0; y < frame.rows; ++y) {
        const Sample* in = frame.ptr<Sample>(y);
        std::uint8_t* out = colour.ptr<std::uint8_t>(y);
        for (int x = 0; x < frame.cols; ++x, in += channels, out += 3) {
            for (int k = 0; k < 3; ++k) {
                out[k] =
                    static_cast<std::uint8_t>((static_cast<Bits>(in[channel[k]]) >> shift) ^ flip);
            }
        }
    }
}

// Frames other than 8-bit, 3-channel are brought to that first: integer depths keep their high
// byte (by shifts, not convertTo, which takes 32-bit integers through single-precision floats and
// so rounds the high byte of values near every multiple of 2^24); floating-point images are taken
// to hold 0..1; a grey channel is repeated, channels past the third dropped.
const cv::Mat& asEightBitColour(const cv::Mat& frame, FrameImages& images) {
    if (frame.type() == CV_8UC3) {
        return frame;
    }
    images.convertedFrame.create(frame.size(), CV_8UC3);
    switch (frame.depth()) {
        case CV_8S:
            highBytesOf<std::int8_t, 0x80>(frame, images.convertedFrame);
            return images.convertedFrame;
        case CV_16U:
            highBytesOf<std::uint16_t, 0>(frame, images.convertedFrame);
            return images.convertedFrame;
        case CV_16S:
            highBytesOf<std::int16_t, 0x80>(frame, images.convertedFrame);
            return images.convertedFrame;
        case CV_32S:
            highBytesOf<std::int32_t, 0x80>(frame, images.convertedFrame);
            return images.convertedFrame;
        default:
            break;
    }
    cv::Mat eightBit = frame;
    if (frame.depth() != CV_8U)
        frame.convertTo(eightBit, CV_8U, 255.0);
    const std::array<int, 3> channel = colourChannelsOf(frame);
    const int fromTo[] = {channel[0], 0, channel[1], 1, channel[2], 2};
    cv::mixChannels(&eightBit, 1, &images.convertedFrame, 1, fromTo, 3);
    return images.convertedFrame;
}

// Target rows per band: the three target planes of a band stay within about this many bytes, so
// that a band's planes are still in the cache when they are merged.
constexpr int bandBytes = 3 << 19;

int bandRowsFor(const cv::Size& target) {
    const std::int64_t rows = bandBytes / (std::int64_t{3} * target.width);
    return static_cast<int>(std::clamp<std::int64_t>(rows, 8, std::max(target.height, 8)));
}

// The frame rows the plan is made for. When every target row is source row k * t unblended (a
// source height k >= 2 times the target's; a target of one row blends), that is a view of every
// k-th row, scaled to the target height one to one: the rows in between are never split.
cv::Mat rowsReadFrom(const cv::Mat& colour, const cv::Size& target) {
    const int k = colour.rows / target.height;
    if (k < 2 || colour.rows % target.height != 0 || target.height < 2) {
        return colour;
    }
    return cv::Mat(target.height, colour.cols, CV_8UC3, colour.data, k * colour.step[0]);
}

// A gap of unread rows narrower than this many bytes of frame is split along with the rows around
// it: a call of cv::split costs about as much as splitting that much.
constexpr std::int64_t bridgedBytes = 16 << 10;

// Splits into planes (rows needed.first on of rows) only the rows the band's target rows
// firstRow .. firstRow + rowCount - 1 are made from, run by run; the rows between runs stay
// unwritten, as the scaler never reads them.
void splitRowsRead(const scaling::ScalePlan* plan, const cv::Mat& rows, int firstRow, int rowCount,
                   const scaling::SourceRows& needed, cv::Mat (&planes)[3]) {
    const std::int64_t bridged = bridgedBytes / (std::int64_t{3} * rows.cols);
    std::int64_t runFirst = needed.first, runEnd = needed.first;
    const auto splitRun = [&] {
        const cv::Range within(static_cast<int>(runFirst - needed.first),
                               static_cast<int>(runEnd - needed.first));
        cv::Mat run[] = {planes[0].rowRange(within), planes[1].rowRange(within),
                         planes[2].rowRange(within)};
        cv::split(rows.rowRange(static_cast<int>(runFirst), static_cast<int>(runEnd)), run);
    };
    for (std::int64_t t = firstRow; t < std::int64_t{firstRow} + rowCount; ++t) {
        const scaling::SourceRows read = scaling::sourceRowsFor(plan, static_cast<int>(t), 1);
        if (read.first > runEnd + bridged) {
            splitRun();
            runFirst = read.first;
        }
        runEnd = std::max<std::int64_t>(runEnd, std::int64_t{read.first} + read.count);
    }
    splitRun();
}

// A target of the frame's own size: scaled as one image, whatever the gaps between its rows.
bool copiesTheFrame(const cv::Mat& colour, const cv::Size& target) {
    return target == colour.size();
}

// Every image of the record, in the order they are released.
std::array<cv::Mat*, 8> imagesOf(FrameImages& images) {
    return {&images.output,          &images.targetPlanes[0], &images.targetPlanes[1],
            &images.targetPlanes[2], &images.sourcePlanes[0], &images.sourcePlanes[1],
            &images.sourcePlanes[2], &images.convertedFrame};
}

// True when the frame's samples lie in memory of an image of the record, which scaleFrame
// remakes or writes while it reads the frame.
bool sharesMemory(const cv::Mat& frame, FrameImages& images) {
    for (const cv::Mat* image : imagesOf(images)) {
        if (!frame.empty() && !image->empty() && frame.datastart < image->dataend &&
            image->datastart < frame.dataend) {
            return true;
        }
    }
    return false;
}

// At its own size every plane's scale is a copy, so split, scale and merge would give the frame
// back byte for byte: the frame is scaled as one image of three interleaved channels instead,
// rows as they lie, which is the same copy in one pass rather than three, and no planes.
void copyFrame(const cv::Mat& colour, FrameImages& images) {
    images.output.create(colour.size(), CV_8UC3);
    const scaling::TargetImage output{images.output.data, images.output.cols, images.output.rows, 3,
                                      static_cast<std::ptrdiff_t>(images.output.step[0])};
    const scaling::SourceImage frame{colour.data, colour.cols, colour.rows, 3,
                                     static_cast<std::ptrdiff_t>(colour.step[0])};
    scaling::scaleImage(output, frame, midpointFraction);
}

using PlanHolder = std::unique_ptr<scaling::ScalePlan, void (*)(scaling::ScalePlan*)>;

// One plan for the frame: every band of every plane shares its column map.
PlanHolder planFor(const cv::Mat& rows, const cv::Size& target) {
    PlanHolder plan(
        scaling::makeScalePlan(rows.cols, rows.rows, target.width, target.height, midpointFraction),
        scaling::releaseScalePlan);
    if (!plan) {
        throw NoMemoryForPlan();
    }
    return plan;
}

// Target rows firstRow .. firstRow + rowCount - 1 of the output: the source rows they are made
// from split into planes, each plane's band scaled, the bands merged into the output. The planes
// of a band stay in the cache, and the bytes are those of scaling whole planes.
void scaleBand(const scaling::ScalePlan* plan, const cv::Mat& rows, int firstRow, int rowCount,
               FrameImages& images) {
    const scaling::SourceRows needed = scaling::sourceRowsFor(plan, firstRow, rowCount);
    for (cv::Mat& plane : images.sourcePlanes)
        plane.create(needed.count, rows.cols, CV_8UC1);
    splitRowsRead(plan, rows, firstRow, rowCount, needed, images.sourcePlanes);
    const int targetWidth = images.output.cols;
    for (int k = 0; k < 3; ++k) {
        images.targetPlanes[k].create(rowCount, targetWidth, CV_8UC1);
        // Both planes are freshly made by OpenCV, hence continuous: row r starts at r * width.
        scaling::scalePlaneRows(plan, images.targetPlanes[k].ptr<std::uint8_t>(),
                                images.sourcePlanes[k].ptr<std::uint8_t>(), needed.first, firstRow,
                                rowCount);
    }
    cv::Mat outputBand = images.output.rowRange(firstRow, firstRow + rowCount);
    cv::merge(images.targetPlanes, 3, outputBand);
}

}  // namespace

cv::Size computeTargetSize(int width, int height, int scalePercent) {
    constexpr std::int64_t largest = std::numeric_limits<int>::max();
    const std::int64_t targetWidth = std::int64_t{width} * scalePercent / 100;
    const std::int64_t targetHeight = std::int64_t{height} * scalePercent / 100;
    return {clampSide(alignWidth(std::max<std::int64_t>(targetWidth, 0)), largest / 4 * 4),
            clampSide(targetHeight, largest)};
}

void scaleFrame(const cv::Mat& frame, int scalePercent, FrameImages& images) {
    if (sharesMemory(frame, images)) {
        // A frame that is (part of) the record's own image is read from a copy instead.
        scaleFrame(frame.clone(), scalePercent, images);
        return;
    }
    const cv::Size target = computeTargetSize(frame.cols, frame.rows, scalePercent);
    if (frame.empty() || target.width == 0 || target.height == 0) {
        // No image is made, but the frame ends all the same: memory kept for larger frames goes
        // back while the slider stays at 0.
        releaseFrameImages(images);
        frameMemory()->endFrame();
        return;
    }
    for (cv::Mat* image : imagesOf(images))
        image->allocator = frameMemory();  // released blocks are reused, not mapped anew
    const cv::Mat& colour = asEightBitColour(frame, images);
    if (copiesTheFrame(colour, target)) {
        copyFrame(colour, images);
        return;
    }
    const cv::Mat rows = rowsReadFrom(colour, target);
    const PlanHolder plan = planFor(rows, target);
    images.output.create(target, CV_8UC3);
    forEachBand(target.height, bandRowsFor(target), [&](int firstRow, int rowCount) {
        scaleBand(plan.get(), rows, firstRow, rowCount, images);
    });
}

void releaseFrameImages(FrameImages& images) {
    for (cv::Mat* image : imagesOf(images))
        image->release();
}
