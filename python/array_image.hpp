// SPDX-License-Identifier: MIT
// numpy arrays as the library's images (scaling/image.hpp), and the argument checks the module's
// entries share: each failure raises TypeError or ValueError naming the argument.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scaling/image.hpp"

namespace bresenham_python {

namespace py = pybind11;

struct Size {
    std::int32_t width;
    std::int32_t height;
};

// An int (or anything with __index__), saturated to the 64-bit range; TypeError otherwise.
std::int64_t integerArgument(py::handle value, const char* name);
// (width, height), each 1 .. 2**31 - 1.
Size sizeArgument(py::handle value, const char* name);
// 1 .. kMaxChannels.
std::int32_t channelsArgument(py::handle value);

// A uint8 or uint16 (native byte order) array of shape (H, W) or (H, W, C), or a stack of such
// frames, (N, H, W) or (N, H, W, C): checked by describe, which reads no pixel, and handed to the
// library where it lies, or as one C-contiguous copy where the library cannot describe its layout
// (pixels not packed along the rows, or 16-bit samples not on even addresses). A frame lies
// anywhere from the one before (any frame stride).
class ArrayImage {
  public:
    // A 4-D array is always a stack; a 3-D one is a stack of 2-D frames where stack is true.
    static ArrayImage describe(py::handle argument, const char* name, bool stack);

    bool has(Size size, std::int32_t channels) const {
        return width_ == size.width && height_ == size.height && channels_ == channels;
    }
    std::int32_t channels() const { return channels_; }
    // 1 for uint8, 2 for uint16.
    std::int32_t sampleBytes() const { return sampleBytes_; }
    bool stacked() const { return stacked_; }
    // Frames in a stack; 1 for an image.
    py::ssize_t frames() const { return frames_; }
    // Bytes of a frame from its first to its last, for a target of `size`.
    std::int64_t frameBytes(Size size) const {
        return std::int64_t{size.width} * size.height * channels_ * sampleBytes_;
    }
    // "shape (H, W, C)", for messages.
    std::string describedShape() const;
    // The result's shape for a target size: as many dimensions as the image has.
    std::vector<py::ssize_t> resultShape(Size size) const;
    // The array as given (before any copy), for the overlap check.
    const py::array& given() const { return given_; }
    // Copies the array once unless its pixels are packed along its rows.
    void takeInPlaceOrCopy();
    // Frame `frame` (0 for an image), of the array's own sample type (uint8 or uint16).
    template <typename Sample>
    scaling::SourceImageOf<Sample> source(py::ssize_t frame = 0) const {
        const char* data = static_cast<const char*>(array_.data()) + frame * frameStride_;
        return {reinterpret_cast<const Sample*>(data), width_, height_, channels_, rowStride_};
    }

  private:
    py::array given_;
    py::array array_;
    bool stacked_ = false;
    py::ssize_t frames_ = 1;
    std::ptrdiff_t frameStride_ = 0;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t channels_ = 0;
    std::int32_t sampleBytes_ = 1;
    std::ptrdiff_t rowStride_ = 0;
    bool packed_ = false;
};

// A new C-contiguous result of the image's dtype; MemoryError when it cannot be had.
py::array newResult(const std::vector<py::ssize_t>& shape, const ArrayImage& image);
// out= checked against the result's shape, the image's dtype and memory (and, for a stack, that no
// two of its frames overlap, since they are written on several threads at once).
py::array checkedOut(py::handle out, const std::vector<py::ssize_t>& shape,
                     const ArrayImage& image);
// Frame `frame` of a result array (new, or a checked out=) as the library's target, of the
// image's sample type.
template <typename Sample>
scaling::TargetImageOf<Sample> targetOf(py::array& result, const ArrayImage& image, Size size,
                                        py::ssize_t frame = 0) {
    const py::ssize_t first = image.stacked() ? 1 : 0;
    char* data = static_cast<char*>(result.mutable_data());
    if (first == 1) {
        data += frame * result.strides(0);
    }
    const std::ptrdiff_t stride = size.height == 1 ? std::ptrdiff_t{size.width} * image.channels() *
                                                         std::ptrdiff_t(sizeof(Sample))
                                                   : result.strides(first);
    return {reinterpret_cast<Sample*>(data), size.width, size.height, image.channels(), stride};
}

}  // namespace bresenham_python
