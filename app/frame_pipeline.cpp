#include "frame_pipeline.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "frame_memory.hpp"
#include "plane_rows.hpp"

namespace {

constexpr float midpointFraction = 0.5f;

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
// absurd arguments from overflowing.
int clampSide(std::int64_t side) {
    constexpr std::int64_t largest = std::numeric_limits<int>::max() / 4 * 4;
    return static_cast<int>(std::clamp<std::int64_t>(side, 0, largest));
}

// convertTo rounds; taking off just under half a step makes it keep the high byte instead.
constexpr double justUnderHalfStep(double step) {
    return (step - 1.0) / (2.0 * step);
}

// Scale and offset that map a depth onto 0..255 in convertTo; integer depths keep their high byte.
void eightBitMapping(int depth, double& alpha, double& beta) {
    constexpr double step16 = 256.0, step32 = 16777216.0;
    alpha = 1.0;
    beta = 0.0;
    switch (depth) {
        case CV_8S:
            beta = 128.0;
            break;
        case CV_16U:
            alpha = 1.0 / step16;
            beta = -justUnderHalfStep(step16);
            break;
        case CV_16S:
            alpha = 1.0 / step16;
            beta = 128.0 - justUnderHalfStep(step16);
            break;
        case CV_32S:
            alpha = 1.0 / step32;
            beta = 128.0 - justUnderHalfStep(step32);
            break;
        case CV_16F:
        case CV_32F:
        case CV_64F:
            alpha = 255.0;  // floating-point images are taken to hold 0..1
            break;
        default:
            break;
    }
}

// Frames other than 8-bit, 3-channel are brought to that first: other depths mapped onto 0..255,
// a grey channel repeated, channels past the third dropped.
const cv::Mat& asEightBitColour(const cv::Mat& frame, FrameImages& images) {
    if (frame.type() == CV_8UC3) {
        return frame;
    }
    cv::Mat eightBit = frame;
    if (frame.depth() != CV_8U) {
        double alpha, beta;
        eightBitMapping(frame.depth(), alpha, beta);
        frame.convertTo(eightBit, CV_8U, alpha, beta);
    }
    const int last = eightBit.channels() - 1;
    images.convertedFrame.create(frame.size(), CV_8UC3);
    const int fromTo[] = {0, 0, std::min(1, last), 1, std::min(2, last), 2};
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

}  // namespace

cv::Size computeTargetSize(int width, int height, int scalePercent) {
    const std::int64_t targetWidth = std::int64_t{width} * scalePercent / 100;
    const std::int64_t targetHeight = std::int64_t{height} * scalePercent / 100;
    return {clampSide(alignWidth(std::max<std::int64_t>(targetWidth, 0))), clampSide(targetHeight)};
}

void scaleFrame(const cv::Mat& frame, int scalePercent, FrameImages& images) {
    const cv::Size target = computeTargetSize(frame.cols, frame.rows, scalePercent);
    if (frame.empty() || target.width == 0 || target.height == 0) {
        images.output.release();
        return;
    }
    for (cv::Mat* image :
         {&images.output, &images.convertedFrame, &images.sourcePlanes[0], &images.sourcePlanes[1],
          &images.sourcePlanes[2], &images.targetPlanes[0], &images.targetPlanes[1],
          &images.targetPlanes[2]})
        image->allocator = frameMemory();  // released blocks are reused, not mapped anew
    const cv::Mat& colour = asEightBitColour(frame, images);
    images.output.create(target, CV_8UC3);
    // Band by band: split the source rows a band of target rows is made from, scale each plane's
    // band, merge it into the output. The planes of a band stay in the cache, and the bytes are
    // those of scaling whole planes.
    const int bandRows = bandRowsFor(target);
    for (int firstRow = 0; firstRow < target.height; firstRow += bandRows) {
        const int rows = std::min(bandRows, target.height - firstRow);
        const scaling::detail::SourceRows needed =
            scaling::detail::sourceRowsFor(colour.rows, target.height, firstRow, rows);
        cv::split(colour.rowRange(needed.first, needed.first + needed.count), images.sourcePlanes);
        for (int k = 0; k < 3; ++k) {
            images.targetPlanes[k].create(rows, target.width, CV_8UC1);
            // Both planes are freshly made by OpenCV, hence continuous: row r starts at r * width.
            scaling::detail::scalePlaneRows(images.targetPlanes[k].ptr<std::uint8_t>(),
                                            images.sourcePlanes[k].ptr<std::uint8_t>(),
                                            needed.first, colour.cols, colour.rows, target.width,
                                            target.height, midpointFraction, firstRow, rows);
        }
        cv::Mat outputBand = images.output.rowRange(firstRow, firstRow + rows);
        cv::merge(images.targetPlanes, 3, outputBand);
    }
}

void releaseFrameImages(FrameImages& images) {
    images.output.release();
    for (cv::Mat& plane : images.targetPlanes)
        plane.release();
    for (cv::Mat& plane : images.sourcePlanes)
        plane.release();
    images.convertedFrame.release();
}
