// SPDX-License-Identifier: MIT
#include "frame_split.hpp"

#include <cstdint>

#include "pixel_planes.hpp"
#include "scaling/scaling.hpp"

namespace {

// A whole step k >= 2 (the library's wholeStepOf at the viewer's midpoint): every target sample t
// is then source sample k * t unblended. 0 for any other step.
int wholeStep(int source, int target) {
    return scaling::wholeStepOf(source, target, scaling::kIntendedMidpoint);
}

// Whole steps across that are read through elements of several pixels: the element view's
// samples are moved one by one (cv::mixChannels), cv::split moves vectors of them, so below a step
// of 8 splitting every pixel is the faster (from 640 x 480 to 3840 x 2160, steps of 5 to 7 took
// 1.1-1.7 times as long through elements, 2 and 4 up to 4 times; at 8 and 9 the elements were
// mostly the faster, by up to 1.2 times); and OpenCV's elements have at most CV_CN_MAX channels.
constexpr int narrowestColumnStep = 8;
constexpr int widestColumnStep = CV_CN_MAX / 3;

// Elements of an even step are read two samples at a time (blue and green, then red and the next
// pixel's blue) into pixels of four samples, which cv::split takes apart with its vectors: 1.15-1.2
// times as fast as moving the three samples one by one from 24 x 24 elements to 384 x 216. Below
// this many elements (even at 20 x 10) the one call is as fast.
constexpr int fewestElementsByWords = 256;

}  // namespace

ReadView samplesReadFrom(const cv::Mat& colour, const cv::Size& target) {
    const int rowStep = wholeStep(colour.rows, target.height);
    const int columnStep = wholeStep(colour.cols, target.width);
    const int rows = rowStep != 0 ? target.height : colour.rows;
    const std::size_t step = colour.step[0] * (rowStep != 0 ? rowStep : 1);
    if (columnStep >= narrowestColumnStep && columnStep <= widestColumnStep) {
        return {colour.data, step, {target.width, rows}, columnStep};
    }
    return {colour.data, step, {colour.cols, rows}, 1};
}

bool readsWords(const ReadView& view, int rows) {
    return view.columnStep > 1 && view.columnStep % 2 == 0 && view.step % 2 == 0 &&
           reinterpret_cast<std::uintptr_t>(view.data) % 2 == 0 &&
           std::int64_t{view.size.width} * rows >= fewestElementsByWords;
}

void splitRows(const ReadView& view, int first, int end, cv::Mat* planes, std::uint8_t* scratch) {
    const int rows = end - first;
    const int cols = view.size.width;
    std::uint8_t* const data = view.data + view.step * first;
    if (view.columnStep == 1) {
        splitPixels(cv::Mat(rows, cols, CV_8UC3, data, view.step), planes);
        return;
    }
    const int fromTo[] = {0, 0, 1, 1, 2, 2};
    if (scratch == nullptr || !readsWords(view, rows)) {
        const cv::Mat elements(rows, cols, CV_8UC(3 * view.columnStep), data, view.step);
        cv::mixChannels(&elements, 1, planes, 3, fromTo, 3);
        return;
    }
    const cv::Mat elements(rows, cols, CV_16UC(3 * view.columnStep / 2), data, view.step);
    cv::Mat pixels(rows, cols, CV_16UC2, scratch);
    cv::mixChannels(&elements, 1, &pixels, 1, fromTo, 2);
    cv::Mat into[4] = {planes[0], planes[1], planes[2],
                       cv::Mat(rows, cols, CV_8UC1, scratch + std::size_t{4} * rows * cols)};
    splitPixels(cv::Mat(rows, cols, CV_8UC4, scratch), into);
}
