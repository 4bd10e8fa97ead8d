// SPDX-License-Identifier: MIT
#include "band_scaling.hpp"

#include <cstddef>
#include <cstdint>

namespace {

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

}  // namespace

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
