// SPDX-License-Identifier: MIT
// scaleFrame against the independent plane model and whole planes on every variant, its geometry
// rules, and frames of other kinds.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <random>
#include <utility>

#include <opencv2/core.hpp>

#include "frame_memory.hpp"
#include "frame_pipeline.hpp"
#include "scaling/scaling.hpp"
#include "support/closed_form_model.hpp"
#include "support/variant_tests.hpp"

namespace {

// Every channel differs from the others, so a swap or a misaligned plane shows.
cv::Mat randomFrame(int width, int height, int type, unsigned seed) {
    cv::Mat frame(height, width, type);
    cv::RNG rng(seed);
    rng.fill(frame, cv::RNG::UNIFORM, 0, CV_MAT_DEPTH(type) == CV_16U ? 65536 : 256);
    return frame;
}

cv::Mat modelChannel(const cv::Mat& frame, int channel, cv::Size target) {
    cv::Mat plane;
    cv::extractChannel(frame, plane, channel);
    const testsupport::Samples scaled = testsupport::modelPlane(
        plane.ptr<std::uint8_t>(), plane.cols, plane.rows, target.width, target.height);
    return cv::Mat(target, CV_8UC1, const_cast<std::uint8_t*>(scaled.data())).clone();
}

bool sameImage(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// The byte tests run once per variant this processor has, the plain one among them, as the
// library's own do: the viewer takes whichever the library starts on, and each must give the
// same frames.
using ScaleFrameOfVariant = testsupport::VariantTest;

TEST_P(ScaleFrameOfVariant, EachChannelMatchesThePlaneModelInItsOwnPlace) {
    struct Case {
        int width, height, percent;
    };
    // The wide ones are made in several bands of target rows.
    const Case cases[] = {{320, 240, 150},  {33, 17, 33},     {322, 7, 100},
                          {5, 5, 500},      {64, 48, 101},    {7, 9, 57},
                          {3000, 200, 150}, {12000, 401, 50}, {1501, 41, 500}};
    for (const Case& c : cases) {
        const cv::Mat frame = randomFrame(c.width, c.height, CV_8UC3, c.width * 131 + c.percent);
        FrameImages images;
        scaleFrame(frame, c.percent, images);
        const cv::Size target = computeTargetSize(c.width, c.height, c.percent);
        ASSERT_EQ(images.output.size(), target) << c.width << "x" << c.height << " " << c.percent;
        ASSERT_EQ(images.output.type(), CV_8UC3);
        for (int k = 0; k < 3; ++k) {
            cv::Mat channel;
            cv::extractChannel(images.output, channel, k);
            EXPECT_TRUE(sameImage(channel, modelChannel(frame, k, target)))
                << "channel " << k << " of " << c.width << "x" << c.height << " at " << c.percent;
        }
    }
}

// The straightforward pipeline: every channel split whole, scaled whole, merged.
cv::Mat splitScaleMerge(const cv::Mat& frame, cv::Size target) {
    cv::Mat planes[3], scaled[3], output;
    cv::split(frame, planes);
    for (int k = 0; k < 3; ++k) {
        scaled[k].create(target, CV_8UC1);
        scaling::scalePlane(scaled[k].data, planes[k].data, frame.cols, frame.rows, target.width,
                            target.height, scaling::kIntendedMidpoint);
    }
    cv::merge(scaled, 3, output);
    return output;
}

// scaleFrame splits only the rows its bands read (every k-th row for an exact reduction in
// height); the bytes must still be those of whole planes. Heights that divide exactly and ones
// that do not, targets of one and two rows (a single target row blends), several bands, and
// frames with gaps between their rows.
TEST_P(ScaleFrameOfVariant, MatchesSplittingScalingAndMergingWholePlanes) {
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{640, 480}, {322, 241},  {97, 61},    {300, 100},
                          {300, 200}, {6000, 360}, {1920, 1080}};
    const int percents[] = {1, 10, 20, 25, 33, 50, 66, 75, 99, 100, 101, 150, 200, 300, 500};
    cv::Mat larger = randomFrame(6010, 1090, CV_8UC3, 21);
    for (const Size& size : sizes) {
        const cv::Mat continuous = randomFrame(size.width, size.height, CV_8UC3, size.width + 7);
        const cv::Mat withGaps = larger(cv::Rect(5, 3, size.width, size.height));
        continuous.copyTo(withGaps);
        ASSERT_FALSE(withGaps.isContinuous());
        for (const cv::Mat* frame : {&continuous, &withGaps}) {
            for (int percent : percents) {
                const cv::Size target = computeTargetSize(size.width, size.height, percent);
                if (target.area() == 0)
                    continue;
                FrameImages images;
                scaleFrame(*frame, percent, images);
                EXPECT_TRUE(sameImage(images.output, splitScaleMerge(*frame, target)))
                    << size.width << "x" << size.height << " at " << percent << " %"
                    << (frame == &withGaps ? ", rows with gaps" : "");
            }
        }
    }
}

// Whole steps across of 8 or more are read through elements of several pixels, two samples at a
// time where the rows start on even addresses: rows at even and odd addresses, an even and an odd
// number of bytes apart, read whole (a whole step down) or not, must all give the bytes of whole
// planes.
TEST_P(ScaleFrameOfVariant, WholeStepsAcrossMatchWholePlanesWhereverTheRowsLie) {
    struct Case {
        int width, height, percent;
    };
    const Case cases[] = {
        {640, 480, 10}, {640, 481, 10}, {1600, 160, 5}, {1000, 400, 10}, {1920, 1080, 1}};
    for (const Case& c : cases) {
        for (int extra : {1, 2}) {  // rows of 3 * (width + extra) bytes: odd, then even
            const cv::Mat larger =
                randomFrame(c.width + extra, c.height, CV_8UC3, c.width * 3 + extra);
            for (int left : {0, 1}) {  // the first pixel at an even address, then an odd one
                const cv::Mat frame = larger(cv::Rect(left, 0, c.width, c.height));
                FrameImages images;
                scaleFrame(frame, c.percent, images);
                const cv::Size target = computeTargetSize(c.width, c.height, c.percent);
                EXPECT_TRUE(sameImage(images.output, splitScaleMerge(frame, target)))
                    << c.width << "x" << c.height << " at " << c.percent << " %, rows "
                    << larger.step[0] << " bytes apart, from pixel " << left;
            }
        }
    }
}

// Every percentage, on frames whose sides have many divisors (whole steps down, across, both) and
// on ones with few.
TEST_P(ScaleFrameOfVariant, MatchesWholePlanesAtEveryPercentage) {
    for (const cv::Size size : {cv::Size(240, 180), cv::Size(211, 97)}) {
        const cv::Mat frame = randomFrame(size.width, size.height, CV_8UC3, size.width);
        for (int percent = 1; percent <= 500; ++percent) {
            const cv::Size target = computeTargetSize(size.width, size.height, percent);
            if (target.area() == 0)
                continue;
            FrameImages images;
            scaleFrame(frame, percent, images);
            ASSERT_TRUE(sameImage(images.output, splitScaleMerge(frame, target)))
                << size.width << "x" << size.height << " at " << percent << " %";
        }
    }
}

// One record through frames whose sizes change, as the loop's do when the slider moves or the
// source changes: the plan kept from one frame must serve only frames of its own sizes. Each
// change keeps one side of the plan's sizes: the target (another frame scaled to the same size),
// the frame read, or neither; and a frame that makes no image between two that do.
TEST(ScaleFrame, ARecordKeepsItsPlanOnlyForFramesOfItsSizes) {
    struct Step {
        int width, height, percent;
    };
    const Step steps[] = {{640, 480, 50},  {640, 480, 50},  {642, 481, 50},  {640, 480, 50},
                          {320, 240, 150}, {320, 240, 200}, {320, 240, 0},   {320, 240, 200},
                          {97, 61, 33},    {97, 61, 33},    {1920, 1080, 1}, {1920, 1080, 10}};
    FrameImages images;
    for (const Step& step : steps) {
        const cv::Mat frame =
            randomFrame(step.width, step.height, CV_8UC3, step.width * 7 + step.percent);
        scaleFrame(frame, step.percent, images);
        const cv::Size target = computeTargetSize(step.width, step.height, step.percent);
        if (target.area() == 0) {
            EXPECT_TRUE(images.output.empty());
        } else {
            EXPECT_TRUE(sameImage(images.output, splitScaleMerge(frame, target)))
                << step.width << "x" << step.height << " at " << step.percent << " %";
        }
        releaseFrameImages(images);
    }
}

// A frame whose rows are not back to back (a view into a larger image) scales like its copy,
// also at its own size, where it is copied whole as the copy is, with no planes made.
TEST_P(ScaleFrameOfVariant, AFrameWithGapsBetweenRowsScalesLikeItsCopy) {
    const cv::Mat larger = randomFrame(50, 30, CV_8UC3, 13);
    for (const auto& [width, percent] : {std::pair{33, 150}, std::pair{32, 100}}) {
        const cv::Mat view = larger(cv::Rect(3, 2, width, 17));
        ASSERT_FALSE(view.isContinuous());
        FrameImages fromView, fromCopy;
        scaleFrame(view, percent, fromView);
        scaleFrame(view.clone(), percent, fromCopy);
        EXPECT_TRUE(sameImage(fromView.output, fromCopy.output)) << width << " at " << percent;
        EXPECT_EQ(fromView.output.size(), computeTargetSize(width, 17, percent));
        EXPECT_EQ(fromView.sourcePlanes[0].empty(), percent == 100) << width << " at " << percent;
    }
}

TEST_P(ScaleFrameOfVariant, AtOneHundredPercentAWidthDivisibleByFourIsUnchanged) {
    const cv::Mat frame = randomFrame(320, 240, CV_8UC3, 7);
    FrameImages images;
    scaleFrame(frame, 100, images);
    EXPECT_TRUE(sameImage(images.output, frame));
}

TEST_P(ScaleFrameOfVariant, AtTwoHundredPercentTheLastColumnsAndRowsRepeat) {
    const cv::Mat frame = randomFrame(30, 20, CV_8UC3, 11);
    FrameImages images;
    scaleFrame(frame, 200, images);
    const cv::Mat& out = images.output;
    ASSERT_EQ(out.size(), cv::Size(60, 40));
    for (int y = 0; y < out.rows; ++y)
        EXPECT_EQ(out.at<cv::Vec3b>(y, 58), out.at<cv::Vec3b>(y, 59)) << "row " << y;
    EXPECT_TRUE(sameImage(out.row(38), out.row(39)));
    // The last rows are the frame's last row resampled across, with no blending between rows:
    // the first sample of a doubled row is the row's own first sample.
    for (int x = 0; x < frame.cols; ++x)
        EXPECT_EQ(out.at<cv::Vec3b>(39, 2 * x), frame.at<cv::Vec3b>(19, x)) << "column " << x;
    EXPECT_NE(cv::norm(out.row(38), out.row(37), cv::NORM_INF), 0) << "row 37 blends with 38";
}

INSTANTIATE_TEST_SUITE_P(Available, ScaleFrameOfVariant,
                         testing::ValuesIn(testsupport::variantNames(true)),
                         testsupport::variantTestName);

TEST(ScaleFrame, AZeroSideLeavesTheOutputEmpty) {
    struct Case {
        int width, height, percent;
    };
    const Case cases[] = {{320, 240, 0}, {100, 100, 1}, {100, 100, 2}, {300, 40, 1}, {0, 0, 100}};
    for (const Case& c : cases) {
        FrameImages images;
        images.output = cv::Mat(4, 4, CV_8UC3);  // a stale image must not survive
        const cv::Mat frame = c.width ? randomFrame(c.width, c.height, CV_8UC3, 3) : cv::Mat();
        scaleFrame(frame, c.percent, images);
        EXPECT_TRUE(images.output.empty()) << c.width << "x" << c.height << " at " << c.percent;
    }
}

// Frames of other kinds become three 8-bit planes: grey fills all three, alpha is dropped,
// 16-bit and 32-bit keep their high byte exactly.
TEST(ScaleFrame, OtherFrameKindsBecomeEightBitColour) {
    const cv::Mat colour = randomFrame(40, 30, CV_8UC3, 5);
    cv::Mat grey, greyAsColour;
    cv::extractChannel(colour, grey, 1);
    cv::Mat greyPlanes[] = {grey, grey, grey};
    cv::merge(greyPlanes, 3, greyAsColour);

    cv::Mat alpha = randomFrame(40, 30, CV_8UC1, 6), withAlpha;
    cv::Mat colourAndAlpha[] = {colour, alpha};
    cv::merge(colourAndAlpha, 2, withAlpha);

    cv::Mat deep;
    colour.convertTo(deep, CV_16UC3, 256.0);
    deep += cv::Scalar::all(255);  // low bytes that must not round the high byte up

    // 32-bit signed samples whose high byte, moved up by 128, is the colour's, with low bits
    // from none to all: single-precision floats round those near a multiple of 2^24 off by one.
    cv::Mat deep32(colour.size(), CV_32SC3);
    const std::uint32_t lowBits[] = {0, 1, 0x7FFFFF, 0x800000, 0xFFFFFE, 0xFFFFFF};
    for (int y = 0; y < colour.rows; ++y) {
        for (int i = 0; i < colour.cols * 3; ++i) {
            const std::uint32_t high = colour.ptr<std::uint8_t>(y)[i] ^ 0x80u;
            deep32.ptr<std::int32_t>(y)[i] =
                static_cast<std::int32_t>(high << 24 | lowBits[(i + y) % 6]);
        }
    }

    struct Case {
        const char* name;
        cv::Mat frame;
        cv::Mat equivalent;  // the 8-bit, 3-channel frame it should scale like
    };
    const Case cases[] = {{"grey", grey, greyAsColour},
                          {"four channels", withAlpha, colour},
                          {"16-bit", deep, colour},
                          {"32-bit", deep32, colour}};
    for (const Case& c : cases) {
        for (int percent : {100, 150, 37}) {
            FrameImages images, expected;
            scaleFrame(c.frame, percent, images);
            scaleFrame(c.equivalent, percent, expected);
            EXPECT_TRUE(sameImage(images.output, expected.output)) << c.name << " at " << percent;
        }
    }
}

// A row of pixels of the sample's depth with this many channels, from their samples in order.
template <typename Sample>
cv::Mat rowOf(int channels, std::initializer_list<Sample> samples) {
    cv::Mat row(1, static_cast<int>(samples.size()) / channels,
                CV_MAKETYPE(cv::DataType<Sample>::depth, channels));
    std::copy(samples.begin(), samples.end(), row.ptr<Sample>());
    return row;
}

// Frames of other depths and channel counts, each as four pixels whose colours are worked out by
// hand: integer samples give their high byte (signed ones moved up by 128), floating-point ones
// are taken as 0..1 (times 255, rounded, below 0 and above 1 clamped); one channel is grey, two
// give the second twice, a fourth is dropped.
TEST(ScaleFrame, UnusualDepthsBecomeTheColoursTheirSamplesHold) {
    const float gives100 = 100 / 255.0f, gives200 = 200 / 255.0f;
    struct Case {
        const char* name;
        cv::Mat pixels;
        cv::Vec3b colours[4];
    };
    const Case cases[] = {
        {"8-bit signed",
         rowOf<std::int8_t>(3, {-128, -1, 0, 1, 127, -127, 64, -64, 100, -2, 2, 126}),
         {{0, 127, 128}, {129, 255, 1}, {192, 64, 228}, {126, 130, 254}}},
        {"16-bit signed grey",
         rowOf<std::int16_t>(1, {-32768, -1, 255, 32767}),
         {{0, 0, 0}, {127, 127, 127}, {128, 128, 128}, {255, 255, 255}}},
        {"32-bit signed, two channels",
         rowOf<std::int32_t>(
             2, {INT32_MIN, INT32_MAX, -1, 0, 0x00FFFFFF, 0x01000000, -16777216, 0x7EFFFFFF}),
         {{0, 255, 255}, {127, 128, 128}, {128, 129, 129}, {127, 254, 254}}},
        {"16-bit unsigned, two channels",
         rowOf<std::uint16_t>(2, {0, 65535, 255, 256, 0x8000, 0x7FFF, 0x1234, 0xABCD}),
         {{0, 255, 255}, {0, 1, 1}, {128, 127, 127}, {18, 171, 171}}},
        {"32-bit float",
         rowOf<float>(
             3, {0.0f, 1.0f, 0.2f, -1.0f, 2.0f, 0.4f, 0.6f, 0.8f, 1.0f, gives100, gives200, 1e6f}),
         {{0, 255, 51}, {0, 255, 102}, {153, 204, 255}, {100, 200, 255}}},
        {"64-bit float, four channels",
         rowOf<double>(4, {0.0, 0.2, 1.0, 0.5, 2.0, -3.0, 0.4, 1.0, 0.6, 0.8, 1.0, 0.0, 100 / 255.0,
                           200 / 255.0, 1.5, -1.0}),
         {{0, 51, 255}, {255, 0, 102}, {153, 204, 255}, {100, 200, 255}}},
    };
    for (const Case& c : cases) {
        // At 150 % four pixels across stay four (six, brought down to a multiple of 4), one row
        // stays one: the colours come out as they are.
        FrameImages row;
        scaleFrame(c.pixels, 150, row);
        ASSERT_EQ(row.output.size(), cv::Size(4, 1)) << c.name;
        ASSERT_EQ(row.output.type(), CV_8UC3) << c.name;
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(row.output.at<cv::Vec3b>(0, x), c.colours[x]) << c.name << ", pixel " << x;
        // A frame of one pixel's samples throughout, scaled band by band, is that colour
        // throughout.
        for (int x = 0; x < 4; ++x) {
            cv::Mat frame;
            cv::repeat(c.pixels.colRange(x, x + 1), 9, 11, frame);
            FrameImages images;
            scaleFrame(frame, 150, images);
            ASSERT_EQ(images.output.size(), cv::Size(16, 13)) << c.name;
            ASSERT_EQ(images.output.type(), CV_8UC3) << c.name;
            const cv::Mat expected(13, 16, CV_8UC3, cv::Scalar(c.colours[x]));
            EXPECT_TRUE(sameImage(images.output, expected))
                << c.name << ", pixel " << x << " throughout";
        }
    }
}

// Rows of more than 2^31 samples in every integer depth past 8-bit unsigned: 512 channels of
// 2^22 pixels, left unwritten (so untouched pages cost no memory) but for the two end pixels,
// which hold the depth's extremes. Huge pages, where the system allows them, let the unwritten
// gigabytes be read a few thousand faults at a time rather than millions.
cv::Mat sparseFrame(int width, int type) {
    cv::Mat frame(1, width, type);
    const std::uintptr_t hugePage = std::uintptr_t{1} << 21;
    const std::uintptr_t first =
        (reinterpret_cast<std::uintptr_t>(frame.datastart) + hugePage - 1) / hugePage * hugePage;
    const std::uintptr_t end =
        reinterpret_cast<std::uintptr_t>(frame.dataend) / hugePage * hugePage;
    madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    return frame;
}

template <typename Sample>
void setEnds(cv::Mat& frame) {
    constexpr Sample low = std::numeric_limits<Sample>::min();
    constexpr Sample high = std::numeric_limits<Sample>::max();
    Sample* first = frame.ptr<Sample>(0);
    Sample* last = first + static_cast<std::size_t>(frame.cols - 1) * frame.channels();
    first[0] = low, first[1] = high, first[2] = low;
    last[0] = high, last[1] = low, last[2] = high;
}

TEST(ScaleFrame, RowsOfMoreThanTwoToTheThirtyOneSamplesKeepTheirHighBytes) {
    struct Case {
        int depth;
        void (*setEnds)(cv::Mat&);
    };
    const Case cases[] = {{CV_8S, setEnds<std::int8_t>},
                          {CV_16U, setEnds<std::uint16_t>},
                          {CV_16S, setEnds<std::int16_t>},
                          {CV_32S, setEnds<std::int32_t>}};
    constexpr int width = 1 << 22;
    for (const Case& c : cases) {
        cv::Mat frame = sparseFrame(width, CV_MAKETYPE(c.depth, CV_CN_MAX));
        c.setEnds(frame);
        FrameImages images;
        scaleFrame(frame, 100, images);
        ASSERT_EQ(images.output.size(), cv::Size(width, 1)) << c.depth;
        EXPECT_EQ(images.output.at<cv::Vec3b>(0, 0), cv::Vec3b(0, 255, 0)) << c.depth;
        EXPECT_EQ(images.output.at<cv::Vec3b>(0, width - 1), cv::Vec3b(255, 0, 255)) << c.depth;
    }
}

// The record's own output as the frame: the output is remade while the frame is read, which must
// not change what comes out.
TEST(ScaleFrame, ItsOwnOutputAsTheFrameScalesLikeACopy) {
    for (int percent : {200, 50, 100, 37}) {
        FrameImages images, fromCopy;
        scaleFrame(randomFrame(64, 48, CV_8UC3, 21), 100, images);
        const cv::Mat copy = images.output.clone();
        scaleFrame(copy, percent, fromCopy);
        scaleFrame(images.output, percent, images);
        EXPECT_TRUE(sameImage(images.output, fromCopy.output)) << percent;
    }
}

// The record's planes, all in one block: for a frame of one band the source planes hold the
// frame's channels and the target planes the output's, and a plane kept past the release keeps
// its samples while the next frame is made.
TEST(ScaleFrame, ThePlanesOfOneBandHoldTheFramesAndTheOutputsChannels) {
    const cv::Mat frame = randomFrame(40, 30, CV_8UC3, 17);
    FrameImages images;
    scaleFrame(frame, 150, images);
    cv::Mat kept[3];
    for (int k = 0; k < 3; ++k) {
        cv::Mat channel;
        cv::extractChannel(frame, channel, k);
        EXPECT_TRUE(sameImage(images.sourcePlanes[k], channel)) << "source plane " << k;
        cv::extractChannel(images.output, channel, k);
        EXPECT_TRUE(sameImage(images.targetPlanes[k], channel)) << "target plane " << k;
        kept[k] = images.targetPlanes[k];
    }
    const cv::Mat output = images.output.clone();
    releaseFrameImages(images);
    scaleFrame(randomFrame(40, 30, CV_8UC3, 18), 150, images);
    for (int k = 0; k < 3; ++k) {
        cv::Mat channel;
        cv::extractChannel(output, channel, k);
        EXPECT_TRUE(sameImage(kept[k], channel)) << "kept target plane " << k;
    }
}

// Releasing gives every block of the frame's images back to the frame memory, where the next
// frame of the same kind finds them all.
TEST(ReleaseFrameImages, GivesEveryImageBackForTheNextFrame) {
    const FrameMemory& pool = *frameMemory();
    FrameImages images;
    // Two frames that make no image: the first marks what earlier tests left idle, the second
    // frees it.
    scaleFrame(cv::Mat(), 100, images);
    scaleFrame(cv::Mat(), 100, images);
    ASSERT_EQ(pool.keptBlocks(), 0u);
    // A 16 x 8 frame of 16-bit colour at 150 %, one band: the frame as 8-bit colour (384 bytes),
    // the 24 x 12 output (864), and one block for the six planes: three source planes of 16 x 8
    // (128 each, plane k k bytes past a 64-byte boundary, 192 bytes apart) and three target planes
    // of 24 x 12 (288 each, 320 apart).
    const cv::Mat frame = randomFrame(16, 8, CV_16UC3, 9);
    constexpr std::size_t frameBytes = 384 + 864 + 3 * 192 + 3 * 320;
    for (int round = 0; round < 2; ++round) {
        scaleFrame(frame, 150, images);
        EXPECT_EQ(pool.keptBlocks(), 0u) << "round " << round << ": all three in use";
        releaseFrameImages(images);
        EXPECT_EQ(pool.keptBlocks(), 3u) << "round " << round;
        EXPECT_EQ(pool.keptBytes(), frameBytes) << "round " << round;
        EXPECT_TRUE(images.output.empty());
        EXPECT_TRUE(images.convertedFrame.empty());
        for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(images.sourcePlanes[k].empty());
            EXPECT_TRUE(images.targetPlanes[k].empty());
        }
    }
}

}  // namespace
