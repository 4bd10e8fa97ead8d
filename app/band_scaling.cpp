// SPDX-License-Identifier: MIT
#include "band_scaling.hpp"

#include <cstddef>
#include <cstdint>

#include "pixel_planes.hpp"

namespace {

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
        mergePixels(scaled, images.output);
        return;
    }
    cv::Mat outputRows(band.rowCount, images.output.cols, CV_8UC3, images.output.ptr(band.firstRow),
                       images.output.step[0]);
    mergePixels(scaled, outputRows);
}
