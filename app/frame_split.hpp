// SPDX-License-Identifier: MIT
// The frame samples a plan reads, and their channels split into planes by OpenCV: only the rows and
// pixels a whole step reads, by the call that moves them fastest.
#pragma once

#include <cstddef>
#include <cstdint>

#include <opencv2/core.hpp>

// The frame samples the plan is made for. A whole step down is a view of every k-th row, scaled to
// the target height one to one; a whole step across of 8 or more makes each element of the view k
// pixels wide, of which the first is read, scaled to the target width one to one. Rows and samples
// in between are never split. The view's element is its first three channels: a pixel of the
// frame.
struct ReadView {
    std::uint8_t* data;  // read only
    std::size_t step;    // bytes from a row of the view to the next
    cv::Size size;       // in elements
    int columnStep;      // frame pixels per element
};

// The view of an 8-bit, 3-channel frame for this target.
ReadView samplesReadFrom(const cv::Mat& colour, const cv::Size& target);

// Bytes per element of the scratch memory that splitting through words needs: the pixel of four
// samples, and the plane that takes the fourth.
constexpr int wordScratchBytes = 5;

// Whether splitRows reads rows of the view (this many at once) through words, for which it needs
// scratch memory.
bool readsWords(const ReadView& view, int rows);

// Channels 0, 1 and 2 of view rows first .. end - 1 into planes[0 .. 2], images of those rows
// and view.size.width samples a row: OpenCV's split loop for pixels, and for elements of several
// pixels their first pixel's channels. scratch, unless null, has wordScratchBytes per element of
// the rows when readsWords says so.
void splitRows(const ReadView& view, int first, int end, cv::Mat* planes, std::uint8_t* scratch);
