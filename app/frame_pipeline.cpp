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

// A side brought into 0 .. largest: only absurd percentages take a product outside it.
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

// What a band holds at once: the source samples it reads and its target rows, three planes each,
// about a core's L2 cache (1 MiB on the development machine), so that they are still there from
// the split to the merge. Measured from 256 KiB to 3 MiB: smaller bands pay more for the calls of
// split and merge per band than they gain, larger ones were slower.
constexpr std::int64_t bandBytes = 1 << 20;

// Target rows per band, for the planes of a band to stay within bandBytes. The source rows count
// as much as the target's: with a step that is not whole the plan reads every frame row, and a band
// sized by its target rows alone would hold all of them (1080 rows for 356 at 33 %, 6 MB).
int bandRowsFor(const cv::Size& read, const cv::Size& target) {
    // Per target row: its own samples and read.height / target.height source rows, plus the one
    // row below a band that blending may read.
    const std::int64_t perRowTimesHeight =
        std::int64_t{target.width} * target.height + std::int64_t{read.width} * read.height;
    const std::int64_t budget = bandBytes / 3 - read.width;
    const std::int64_t rows =
        budget > 0 ? budget * target.height / std::max<std::int64_t>(perRowTimesHeight, 1) : 0;
    return static_cast<int>(std::clamp<std::int64_t>(rows, 8, std::max(target.height, 8)));
}

// A whole step of k >= 2 across a target of at least two: by the line rule every target sample t
// is then source sample k * t unblended (its remainder, 0, never reaches the midpoint, which is at
// least 1). 0 for any other step.
int wholeStep(int source, int target) {
    const int k = source / target;
    return k >= 2 && source % target == 0 && target >= 2 ? k : 0;
}

// Whole steps across that are read through elements of several pixels: cv::mixChannels moves a
// sample at a time, cv::split a vector of them, so below a step of 5 splitting every pixel is the
// faster (through elements, 50 % took 1.4-1.6 times as long, 25 % up to 1.8; 20 % was faster); and
// OpenCV's elements have at most CV_CN_MAX channels.
constexpr int narrowestColumnStep = 5;
constexpr int widestColumnStep = CV_CN_MAX / 3;

// The frame samples the plan is made for. A whole step down is a view of every k-th row, scaled to
// the target height one to one; a whole step across makes each element of the view k pixels wide,
// of which the first is read, scaled to the target width one to one. Rows and samples in between
// are never split. The view's element is its first three channels: a pixel of the frame.
struct ReadView {
    cv::Mat rows;
    int columnStep;  // frame pixels per element of rows
};

ReadView samplesReadFrom(const cv::Mat& colour, const cv::Size& target) {
    const int rowStep = wholeStep(colour.rows, target.height);
    const int columnStep = wholeStep(colour.cols, target.width);
    const int rows = rowStep != 0 ? target.height : colour.rows;
    const std::size_t step = colour.step[0] * (rowStep != 0 ? rowStep : 1);
    if (columnStep >= narrowestColumnStep && columnStep <= widestColumnStep) {
        return {cv::Mat(rows, target.width, CV_8UC(3 * columnStep), colour.data, step), columnStep};
    }
    return {cv::Mat(rows, colour.cols, CV_8UC3, colour.data, step), 1};
}

// A gap of unread rows narrower than this many bytes of split samples is split along with the rows
// around it: a call of cv::split costs about as much as splitting that much.
constexpr std::int64_t bridgedBytes = 16 << 10;

// Channels 0, 1 and 2 of the view's rows into the planes: cv::split for pixels, and for elements
// of several pixels their first pixel's channels.
void splitPixels(const cv::Mat& rows, int columnStep, cv::Mat (&planes)[3]) {
    if (columnStep == 1) {
        cv::split(rows, planes);
        return;
    }
    const int fromTo[] = {0, 0, 1, 1, 2, 2};
    cv::mixChannels(&rows, 1, planes, 3, fromTo, 3);
}

// Splits into planes (rows needed.first on of the view) only the rows the band's target rows
// firstRow .. firstRow + rowCount - 1 are made from, run by run; the rows between runs stay
// unwritten, as the scaler never reads them.
void splitRowsRead(const scaling::ScalePlan* plan, const ReadView& view, int firstRow, int rowCount,
                   const scaling::SourceRows& needed, cv::Mat (&planes)[3]) {
    const std::int64_t bridged = bridgedBytes / (std::int64_t{3} * view.rows.cols);
    std::int64_t runFirst = needed.first, runEnd = needed.first;
    const auto splitRun = [&] {
        const cv::Range within(static_cast<int>(runFirst - needed.first),
                               static_cast<int>(runEnd - needed.first));
        cv::Mat run[] = {planes[0].rowRange(within), planes[1].rowRange(within),
                         planes[2].rowRange(within)};
        splitPixels(view.rows.rowRange(static_cast<int>(runFirst), static_cast<int>(runEnd)),
                    view.columnStep, run);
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

// The source planes, rows x cols each, rows after rows with no gap, plane k starting k bytes past
// the allocator's 64-byte alignment: cv::split stores around the cache (non-temporal stores) when
// all of its destinations are aligned to its vectors, and the scaler would then read the planes
// back from memory. Destinations one byte apart are never all aligned, whichever row a run starts
// on.
void makeSourcePlanes(int rows, int cols, cv::Mat (&planes)[3]) {
    const std::int64_t samples = std::int64_t{rows} * cols;
    for (int k = 0; k < 3; ++k) {
        if (samples + k > std::numeric_limits<int>::max()) {
            planes[k].create(rows, cols, CV_8UC1);  // planes of this size are not kept in cache
            continue;
        }
        cv::Mat block;
        block.allocator = frameMemory();
        block.create(1, static_cast<int>(samples) + k, CV_8UC1);
        planes[k] = block.colRange(k, static_cast<int>(samples) + k).reshape(1, rows);
    }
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

// The plan for scaling read to target: the record's kept plan when it was made for these sizes,
// else a new one, which the record then keeps. Every band of every plane shares its column map.
const scaling::ScalePlan* planFor(const cv::Size& read, const cv::Size& target,
                                  FrameImages::KeptPlan& kept) {
    if (kept.plan && kept.source == read && kept.target == target) {
        return kept.plan.get();
    }
    kept = {};
    std::shared_ptr<scaling::ScalePlan> plan(
        scaling::makeScalePlan(read.width, read.height, target.width, target.height,
                               midpointFraction),
        scaling::releaseScalePlan);
    if (!plan) {
        throw NoMemoryForPlan();
    }
    kept = {std::move(plan), read, target};
    return kept.plan.get();
}

// Target rows firstRow .. firstRow + rowCount - 1 of the output: the source rows they are made
// from split into planes, each plane's band scaled, the bands merged into the output. The planes
// of a band stay in the cache, and the bytes are those of scaling whole planes.
void scaleFrameBand(const scaling::ScalePlan* plan, const ReadView& view, int firstRow,
                    int rowCount, FrameImages& images) {
    const scaling::SourceRows needed = scaling::sourceRowsFor(plan, firstRow, rowCount);
    cv::Mat sources[3];
    for (int k = 0; k < 3; ++k)
        sources[k] = images.sourcePlanes[k].rowRange(0, needed.count);
    splitRowsRead(plan, view, firstRow, rowCount, needed, sources);
    const int targetWidth = images.output.cols;
    for (int k = 0; k < 3; ++k) {
        images.targetPlanes[k].create(rowCount, targetWidth, CV_8UC1);
        // The target planes are freshly made by OpenCV, the source planes made without gaps
        // (makeSourcePlanes): row r starts at r * width.
        scaling::scalePlaneRows(plan, images.targetPlanes[k].ptr<std::uint8_t>(),
                                sources[k].ptr<std::uint8_t>(), needed.first, firstRow, rowCount);
    }
    cv::Mat outputBand = images.output.rowRange(firstRow, firstRow + rowCount);
    cv::merge(images.targetPlanes, 3, outputBand);
}

}  // namespace

// 32-bit products stay exact for every frame OpenCV can hold; the 64-bit arithmetic only keeps
// absurd arguments from overflowing. The width is aligned before it is clamped, to the largest
// multiple of 4, so it stays a multiple of 4; the height is not aligned.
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
        images.keptPlan = {};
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
    const ReadView view = samplesReadFrom(colour, target);
    const cv::Size read = view.rows.size();
    const scaling::ScalePlan* plan = planFor(read, target, images.keptPlan);
    images.output.create(target, CV_8UC3);
    const int bandRows = bandRowsFor(read, target);
    // The planes are made once, for the band that reads the most rows.
    int mostRows = 0;
    forEachBand(target.height, bandRows, [&](int firstRow, int rowCount) {
        mostRows = std::max(mostRows, scaling::sourceRowsFor(plan, firstRow, rowCount).count);
    });
    makeSourcePlanes(mostRows, read.width, images.sourcePlanes);
    forEachBand(target.height, bandRows, [&](int firstRow, int rowCount) {
        scaleFrameBand(plan, view, firstRow, rowCount, images);
    });
}

void releaseFrameImages(FrameImages& images) {
    for (cv::Mat* image : imagesOf(images))
        image->release();
}
