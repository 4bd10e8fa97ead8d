// SPDX-License-Identifier: MIT
#include "frame_pipeline.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "frame_memory.hpp"
#include "frame_split.hpp"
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

// A gap of unread rows narrower than this many bytes of split samples is split along with the rows
// around it: a call of cv::split costs about as much as splitting that much.
constexpr std::int64_t bridgedBytes = 16 << 10;

constexpr std::int64_t planeAlignment = 64;  // the allocator's (frame_memory.cpp)

std::int64_t alignedUp(std::int64_t bytes) {
    return (bytes + planeAlignment - 1) / planeAlignment * planeAlignment;
}

// The plane of this size from byte start of the one-row block on, rows after rows with no gap,
// sharing the block's memory. Set by hand on a copy of the block: colRange and reshape make the
// same image, but took 350 ns for the six planes against 120 (at 1 % of 640 x 480 a third of the
// frame's time).
cv::Mat planeIn(const cv::Mat& block, std::int64_t start, cv::Size size) {
    cv::Mat plane = block;
    plane.flags |= cv::Mat::SUBMATRIX_FLAG;
    plane.rows = size.height;
    plane.cols = size.width;
    plane.step[0] = static_cast<std::size_t>(size.width);
    plane.data += start;
    plane.dataend = plane.data + std::int64_t{size.height} * size.width;
    return plane;
}

// The six planes, each rows x cols, rows after rows with no gap, in one block of the frame memory
// (one allocation a frame rather than six: at 1 % of 640 x 480 the making and releasing of images
// was a third of the frame's time), followed by scratchBytes for splitRows; returns where those
// start. Source plane k starts k bytes past a 64-byte boundary: cv::split stores around the cache
// (non-temporal stores) when all of its destinations are aligned to its vectors, and the scaler
// would then read the planes back from memory. Destinations one byte apart are never all aligned,
// whichever row a run starts on. The target planes start on 64-byte boundaries.
std::uint8_t* makePlanes(cv::Size source, cv::Size target, std::int64_t scratchBytes,
                         FrameImages& images) {
    const std::int64_t sourceSamples = std::int64_t{source.height} * source.width;
    const std::int64_t targetSamples = std::int64_t{target.height} * target.width;
    const std::int64_t sourceSpan = alignedUp(sourceSamples + 2);
    const std::int64_t targetSpan = alignedUp(targetSamples);
    const std::int64_t scratchStart = 3 * (sourceSpan + targetSpan);
    if (scratchStart + scratchBytes > std::numeric_limits<int>::max()) {
        // Planes of this size are not kept in cache: each an image of its own.
        for (int k = 0; k < 3; ++k) {
            images.sourcePlanes[k].create(source, CV_8UC1);
            images.targetPlanes[k].create(target, CV_8UC1);
        }
        return nullptr;  // splitRows then moves the samples one by one
    }
    cv::Mat block;
    block.allocator = frameMemory();
    block.create(1, static_cast<int>(scratchStart + scratchBytes), CV_8UC1);
    for (int k = 0; k < 3; ++k) {
        images.sourcePlanes[k] = planeIn(block, k * sourceSpan + k, source);
        images.targetPlanes[k] = planeIn(block, 3 * sourceSpan + k * targetSpan, target);
    }
    return block.data + scratchStart;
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

}  // namespace

// What the record keeps for frames of one pair of sizes: the scaler's plan and the bands it cuts
// the target into, each with the runs of view rows it splits (a run is split by one call).
struct FrameImages::FramePlan {
    struct Band {
        int firstRow, rowCount;
        scaling::SourceRows needed;
        std::size_t firstRun, runEnd;  // into runs
    };
    struct Run {
        int first, end;  // view rows
    };
    std::unique_ptr<scaling::ScalePlan, void (*)(scaling::ScalePlan*)> scaler{
        nullptr, scaling::releaseScalePlan};
    std::vector<Band> bands;
    std::vector<Run> runs;
    int mostRows = 0;  // source rows of the band that reads the most
};

namespace {

// The bands of bandRowsFor's rows, and in each only the rows its target rows are made from, run
// by run: sourceRowsFor is asked row by row, and the rows between runs stay unwritten, as the
// scaler never reads them.
void cutIntoBands(FrameImages::FramePlan& frame, const cv::Size& read, const cv::Size& target) {
    const scaling::ScalePlan* plan = frame.scaler.get();
    const std::int64_t bridged = bridgedBytes / (std::int64_t{3} * read.width);
    forEachBand(target.height, bandRowsFor(read, target), [&](int firstRow, int rowCount) {
        const scaling::SourceRows needed = scaling::sourceRowsFor(plan, firstRow, rowCount);
        const std::size_t firstRun = frame.runs.size();
        std::int64_t runFirst = needed.first, runEnd = needed.first;
        for (std::int64_t t = firstRow; t < std::int64_t{firstRow} + rowCount; ++t) {
            const scaling::SourceRows rows = scaling::sourceRowsFor(plan, static_cast<int>(t), 1);
            if (rows.first > runEnd + bridged) {
                frame.runs.push_back({static_cast<int>(runFirst), static_cast<int>(runEnd)});
                runFirst = rows.first;
            }
            runEnd = std::max<std::int64_t>(runEnd, std::int64_t{rows.first} + rows.count);
        }
        frame.runs.push_back({static_cast<int>(runFirst), static_cast<int>(runEnd)});
        frame.bands.push_back({firstRow, rowCount, needed, firstRun, frame.runs.size()});
        frame.mostRows = std::max(frame.mostRows, needed.count);
    });
}

// The record's kept plan when it was made for these sizes, else a new one, which the record then
// keeps. Every band of every plane shares its column map.
const FrameImages::FramePlan& framePlanFor(const cv::Size& read, const cv::Size& target,
                                           FrameImages::KeptPlan& kept) {
    if (kept.plan && kept.source == read && kept.target == target) {
        return *kept.plan;
    }
    kept = {};
    auto frame = std::make_shared<FrameImages::FramePlan>();
    frame->scaler.reset(scaling::makeScalePlan(read.width, read.height, target.width, target.height,
                                               midpointFraction));
    if (!frame->scaler) {
        throw NoMemoryForPlan();
    }
    cutIntoBands(*frame, read, target);
    kept = {std::move(frame), read, target};
    return *kept.plan;
}

// Below this many pixels a band is merged by cv::mixChannels, whose one call costs less than
// cv::merge's (82 against 117 ns at 4 x 4, 255 against 314 at 20 x 10); past it cv::merge's
// vectors win (364 against 799 ns at 36 x 21).
constexpr int mostPixelsMixed = 256;

// Three planes of the output rows' size into the output rows.
void mergeInto(const cv::Mat* planes, cv::Mat& outputRows) {
    if (std::int64_t{outputRows.rows} * outputRows.cols <= mostPixelsMixed) {
        const int fromTo[] = {0, 0, 1, 1, 2, 2};
        cv::mixChannels(planes, 3, &outputRows, 1, fromTo, 3);
        return;
    }
    cv::merge(planes, 3, outputRows);
}

// Rows first .. first + rows - 1 of the three planes, which hold width samples a row with no gaps.
// The planes themselves when those are all their rows, so that a frame of one band makes no
// headers.
cv::Mat* planeRows(cv::Mat (&planes)[3], int first, int rows, int width, cv::Mat (&headers)[3]) {
    if (first == 0 && rows == planes[0].rows) {
        return planes;
    }
    for (int k = 0; k < 3; ++k) {
        headers[k] = cv::Mat(rows, width, CV_8UC1, planes[k].data + std::size_t{1} * first * width);
    }
    return headers;
}

// One band of the output: the source rows its target rows are made from split into the source
// planes, each plane's band scaled into the target planes, the bands merged into the output. The
// planes of a band stay in the cache, and the bytes are those of scaling whole planes.
void scaleFrameBand(const FrameImages::FramePlan& frame, const FrameImages::FramePlan::Band& band,
                    const ReadView& view, FrameImages& images, std::uint8_t* scratch) {
    cv::Mat headers[3];
    for (std::size_t r = band.firstRun; r < band.runEnd; ++r) {
        const FrameImages::FramePlan::Run run = frame.runs[r];
        cv::Mat* into = planeRows(images.sourcePlanes, run.first - band.needed.first,
                                  run.end - run.first, view.size.width, headers);
        splitRows(view, run.first, run.end, into, scratch);
    }
    // The planes lie without gaps (makePlanes): row r starts at r * width.
    for (int k = 0; k < 3; ++k) {
        scaling::scalePlaneRows(frame.scaler.get(), images.targetPlanes[k].data,
                                images.sourcePlanes[k].data, band.needed.first, band.firstRow,
                                band.rowCount);
    }
    const cv::Mat* scaled =
        planeRows(images.targetPlanes, 0, band.rowCount, images.output.cols, headers);
    if (band.rowCount == images.output.rows) {
        mergeInto(scaled, images.output);
        return;
    }
    cv::Mat outputRows(band.rowCount, images.output.cols, CV_8UC3, images.output.ptr(band.firstRow),
                       images.output.step[0]);
    mergeInto(scaled, outputRows);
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
    const FrameImages::FramePlan& plan = framePlanFor(view.size, target, images.keptPlan);
    images.output.create(target, CV_8UC3);
    // The planes are made once: the source planes for the band that reads the most rows, the
    // target planes for the first band, the largest.
    const int bandRows = plan.bands.front().rowCount;
    const bool words = readsWords(view, plan.mostRows);
    std::uint8_t* const scratch = makePlanes(
        {view.size.width, plan.mostRows}, {target.width, bandRows},
        words ? std::int64_t{wordScratchBytes} * plan.mostRows * view.size.width : 0, images);
    for (const FrameImages::FramePlan::Band& band : plan.bands)
        scaleFrameBand(plan, band, view, images, scratch);
    // The target planes hold the last band.
    const int lastRows = plan.bands.back().rowCount;
    if (lastRows != bandRows) {
        for (cv::Mat& scaled : images.targetPlanes)
            scaled = scaled.rowRange(0, lastRows);
    }
}

void releaseFrameImages(FrameImages& images) {
    for (cv::Mat* image : imagesOf(images))
        image->release();
}
