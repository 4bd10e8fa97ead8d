// SPDX-License-Identifier: MIT
#include "array_image.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace bresenham_python {

namespace {

// Sides are stored as int32, so 2147483647 is the largest that narrows unchanged. The constant is
// 64 bits wide so that sides are compared before they are cast.
const std::int64_t kMaxSide = std::numeric_limits<std::int32_t>::max();

std::string typeName(py::handle value) {
    return py::str(py::type::handle_of(value).attr("__name__"));
}

// Written as Python prints a tuple, so one value keeps its trailing comma: {5} gives "(5,)", {480,
// 640, 3} gives "(480, 640, 3)" and an empty list "()".
std::string tupleText(const std::vector<py::ssize_t>& values) {
    std::string text = "(";
    for (std::size_t i = 0; i < values.size(); ++i) {
        text += (i == 0 ? "" : ", ") + std::to_string(values[i]);
    }
    return text + (values.size() == 1 ? ",)" : ")");
}

std::vector<py::ssize_t> shapeOf(const py::array& array) {
    // Two pointers cannot become a list of ssize_t, so the braces pick the iterator-range
    // constructor and copy ndim() entries.
    return {array.shape(), array.shape() + array.ndim()};
}

std::vector<py::ssize_t> stridesOf(const py::array& array) {
    return {array.strides(), array.strides() + array.ndim()};
}

// A numpy array of uint8 or of uint16 in this machine's byte order, else TypeError. uint16 of the
// other byte order is named as such: its values would need swapping, which the library does not
// do, and a copy would have to be asked for by the caller (image.astype(np.uint16)).
py::array sampleArray(py::handle value, const char* name, const char* expected) {
    if (!py::isinstance<py::array>(value)) {
        throw py::type_error(std::string(name) + ": expected " + expected + ", got " +
                             typeName(value));
    }
    auto array = py::reinterpret_borrow<py::array>(value);
    const py::dtype dtype = array.dtype();
    const std::string dtypeName = py::str(py::handle(dtype));
    if (dtype.kind() == 'u' && dtype.itemsize() == 2 && !dtype.attr("isnative").cast<bool>()) {
        throw py::type_error(std::string(name) + ": dtype " +
                             std::string(py::str(dtype.attr("str"))) +
                             ", expected uint16 in this machine's byte order (convert with "
                             ".astype(numpy.uint16))");
    }
    if (dtype.kind() != 'u' || (dtype.itemsize() != 1 && dtype.itemsize() != 2)) {
        throw py::type_error(std::string(name) + ": dtype " + dtypeName +
                             ", expected uint8 or uint16 (other dtypes are not converted)");
    }
    return array;
}

// Whether the pixels of the frames (the array's axes from `first` on) lie packed along each row:
// channel stride one sample, pixel stride `channels` samples. A stride along an axis of length 1
// never counts.
bool packedRows(const py::array& array, py::ssize_t first, std::int32_t width,
                std::int32_t channels) {
    const py::ssize_t sample = array.itemsize();
    const bool channelsPacked =
        channels == 1 || array.ndim() == first + 2 || array.strides(first + 2) == sample;
    const bool pixelsPacked = width == 1 || array.strides(first + 1) == channels * sample;
    return channelsPacked && pixelsPacked;
}

// The row stride the library is given: any value will do for one row.
std::ptrdiff_t rowStrideOf(const py::array& array, py::ssize_t first, std::int32_t width,
                           std::int32_t height, std::int32_t channels) {
    return height == 1 ? std::ptrdiff_t{width} * channels * array.itemsize() : array.strides(first);
}

// Whether rows lie at least their length apart, as the library needs (a broadcast view's do
// not).
bool rowsApart(std::ptrdiff_t rowStride, std::int32_t width, std::int32_t channels,
               py::ssize_t sampleBytes) {
    const std::int64_t rowBytes = std::int64_t{width} * channels * sampleBytes;
    return rowStride >= rowBytes || -rowStride >= rowBytes;
}

// Whether 16-bit samples lie where the library takes them: on even addresses, rows an even number
// of bytes apart (a view of a byte buffer at an odd offset does not). Always so for 8-bit ones.
bool samplesAligned(const py::array& array, std::ptrdiff_t rowStride, std::ptrdiff_t frameStride) {
    if (array.itemsize() == 1) {
        return true;
    }
    const auto address = reinterpret_cast<std::uintptr_t>(array.data());
    return address % 2 == 0 && rowStride % 2 == 0 && frameStride % 2 == 0;
}

// The bytes one frame spans, from its lowest to its highest.
std::uint64_t frameReach(const py::array& array) {
    auto reach = static_cast<std::uint64_t>(array.itemsize());
    for (py::ssize_t axis = 1; axis < array.ndim(); ++axis) {
        const auto stride = static_cast<std::uint64_t>(std::abs(array.strides(axis)));
        reach += static_cast<std::uint64_t>(array.shape(axis) - 1) * stride;
    }
    return reach;
}

// An int, or anything with __index__, saturated to the 64-bit range; false for anything else.
bool asInteger(py::handle value, std::int64_t& result) {
    // Takes Python ints and numpy integers but not floats. The Python error is cleared on failure
    // because the callers raise a TypeError of their own that names the argument.
    PyObject* index = PyNumber_Index(value.ptr());
    if (index == nullptr) {
        PyErr_Clear();
        return false;
    }
    // PyNumber_Index returns a new reference; stealing it lets the object be released on return.
    const auto owned = py::reinterpret_steal<py::object>(index);
    int overflow = 0;
    // Out of range, this call sets overflow to 1 or -1 and raises nothing. So 10**30 becomes the
    // largest int64, and the callers' range checks need no separate overflow case.
    result = PyLong_AsLongLongAndOverflow(owned.ptr(), &overflow);
    if (overflow != 0) {
        result = overflow > 0 ? std::numeric_limits<std::int64_t>::max()
                              : std::numeric_limits<std::int64_t>::min();
    }
    return true;
}

// Whether the bytes from the lowest element of one array to its highest meet the other's: numpy's
// own bounds check (numpy.may_share_memory), which works them out from the strides of any view.
// Looked up once, with the GIL held, and kept to the end (never released, so nothing is left to
// do after the interpreter has gone).
bool sharesMemory(const py::array& a, const py::array& b) {
    static const py::object* const mayShareMemory =
        new py::object(py::module_::import("numpy").attr("may_share_memory"));
    return (*mayShareMemory)(a, b).cast<bool>();
}

}  // namespace

std::int64_t integerArgument(py::handle value, const char* name) {
    std::int64_t result = 0;
    if (!asInteger(value, result)) {
        throw py::type_error(std::string(name) + ": expected an int, got " + typeName(value));
    }
    return result;
}

Size sizeArgument(py::handle value, const char* name) {
    // A lambda, so that the text is built only when a check fails.
    const auto expected = [name] {
        return std::string(name) + ": expected (width, height), two ints";
    };
    // str and bytes are sequences as well; without this test "ab" would pass the length check and
    // fail only at its first item.
    if (!PySequence_Check(value.ptr()) || py::isinstance<py::str>(value) ||
        py::isinstance<py::bytes>(value)) {
        throw py::type_error(expected() + ", got " + typeName(value));
    }
    const auto sides = py::reinterpret_borrow<py::sequence>(value);
    if (sides.size() != 2) {
        throw py::value_error(expected() + ", got " + std::to_string(sides.size()) + " values");
    }
    std::int64_t side[2] = {0, 0};
    const char* sideName[2] = {"width", "height"};
    for (std::size_t i = 0; i < 2; ++i) {
        const py::object item = sides[i];
        if (!asInteger(item, side[i])) {
            throw py::type_error(expected() + ", got a " + sideName[i] + " of type " +
                                 typeName(item));
        }
        // A saturated value is still outside this range, so huge ints are refused here. The
        // message prints the item itself, not the saturated number.
        if (side[i] < 1 || side[i] > kMaxSide) {
            throw py::value_error(std::string(name) + ": " + sideName[i] + " " +
                                  std::string(py::str(item)) + ", expected 1 to " +
                                  std::to_string(kMaxSide));
        }
    }
    return {static_cast<std::int32_t>(side[0]), static_cast<std::int32_t>(side[1])};
}

std::int32_t channelsArgument(py::handle value) {
    const std::int64_t channels = integerArgument(value, "channels");
    if (channels < 1 || channels > scaling::kMaxChannels) {
        throw py::value_error("channels: " + std::string(py::str(value)) + ", expected 1 to " +
                              std::to_string(scaling::kMaxChannels));
    }
    return static_cast<std::int32_t>(channels);
}

ArrayImage ArrayImage::describe(py::handle argument, const char* name, bool stack) {
    ArrayImage image;
    image.array_ = sampleArray(argument, name, "a numpy.ndarray of dtype uint8 or uint16");
    image.given_ = image.array_;
    const py::array& array = image.array_;
    // The message is made only on a refusal: a call that goes ahead builds no string.
    const auto refuse = [&](const std::string& expected) {
        throw py::value_error(std::string(name) + ": shape " + tupleText(shapeOf(array)) +
                              ", expected " + expected);
    };
    const py::ssize_t dimensions = array.ndim();
    if (stack && dimensions != 3 && dimensions != 4) {
        refuse("(frames, height, width) or (frames, height, width, channels) for stack=True");
    }
    if (dimensions < 2 || dimensions > 4) {
        refuse(
            "(height, width), (height, width, channels) or a stack of frames (frames, height, "
            "width, channels)");
    }
    image.stacked_ = dimensions == 4 || stack;
    const py::ssize_t first = image.stacked_ ? 1 : 0;
    const py::ssize_t channels = dimensions - first == 3 ? array.shape(first + 2) : 1;
    if (channels < 1 || channels > scaling::kMaxChannels) {
        refuse("1 to " + std::to_string(scaling::kMaxChannels) + " channels");
    }
    if (array.shape(first) < 1 || array.shape(first + 1) < 1) {
        refuse("a height and a width of at least 1");
    }
    if (array.shape(first) > kMaxSide || array.shape(first + 1) > kMaxSide) {
        refuse("a height and a width of at most " + std::to_string(kMaxSide));
    }
    image.frames_ = image.stacked_ ? array.shape(0) : 1;
    image.frameStride_ = image.stacked_ ? array.strides(0) : 0;
    image.height_ = static_cast<std::int32_t>(array.shape(first));
    image.width_ = static_cast<std::int32_t>(array.shape(first + 1));
    image.channels_ = static_cast<std::int32_t>(channels);
    image.sampleBytes_ = static_cast<std::int32_t>(array.itemsize());
    image.rowStride_ = rowStrideOf(array, first, image.width_, image.height_, image.channels_);
    image.packed_ = packedRows(array, first, image.width_, image.channels_) &&
                    rowsApart(image.rowStride_, image.width_, image.channels_, array.itemsize()) &&
                    samplesAligned(array, image.rowStride_, image.frameStride_);
    return image;
}

std::string ArrayImage::describedShape() const {
    return "shape " + tupleText(shapeOf(array_));
}

std::vector<py::ssize_t> ArrayImage::resultShape(Size size) const {
    std::vector<py::ssize_t> shape;
    if (stacked_) {
        shape.push_back(frames_);
    }
    shape.push_back(size.height);
    shape.push_back(size.width);
    if (array_.ndim() - (stacked_ ? 1 : 0) == 3) {
        shape.push_back(channels_);
    }
    return shape;
}

void ArrayImage::takeInPlaceOrCopy() {
    if (packed_) {
        return;
    }
    // Aligned as well as C-contiguous: numpy.ascontiguousarray would hand back a contiguous uint16
    // view at an odd address as it is.
    array_ =
        py::module_::import("numpy").attr("require")(array_, py::none(), py::make_tuple("C", "A"));
    rowStride_ = std::ptrdiff_t{width_} * channels_ * sampleBytes_;
    frameStride_ = rowStride_ * height_;
    packed_ = true;
}

py::array newResult(const std::vector<py::ssize_t>& shape, const ArrayImage& image) {
    auto bytes = static_cast<std::uint64_t>(image.sampleBytes());
    bool overflow = false;
    for (const py::ssize_t side : shape) {
        overflow =
            overflow || __builtin_mul_overflow(bytes, static_cast<std::uint64_t>(side), &bytes);
    }
    if (overflow || bytes > static_cast<std::uint64_t>(std::numeric_limits<py::ssize_t>::max())) {
        const std::string counted = overflow ? "more than 2**64" : std::to_string(bytes);
        PyErr_Format(PyExc_MemoryError, "no memory for a result of shape %s (%s bytes)",
                     tupleText(shape).c_str(), counted.c_str());
        throw py::error_already_set();
    }
    if (image.sampleBytes() == 2) {
        return py::array_t<std::uint16_t>(shape);
    }
    return py::array_t<std::uint8_t>(shape);
}

py::array checkedOut(py::handle out, const std::vector<py::ssize_t>& shape,
                     const ArrayImage& image) {
    py::array array = sampleArray(out, "out", "None or a numpy.ndarray of dtype uint8 or uint16");
    if (array.itemsize() != image.sampleBytes()) {
        throw py::type_error("out: dtype " + std::string(py::str(py::handle(array.dtype()))) +
                             ", expected " + (image.sampleBytes() == 2 ? "uint16" : "uint8") +
                             ", the image's");
    }
    if (static_cast<std::size_t>(array.ndim()) != shape.size() ||
        !std::equal(shape.begin(), shape.end(), array.shape())) {
        throw py::value_error("out: shape " + tupleText(shapeOf(array)) + ", expected " +
                              tupleText(shape));
    }
    if (!array.writeable()) {
        throw py::value_error("out: read-only, expected a writeable array");
    }
    const py::ssize_t first = image.stacked() ? 1 : 0;
    const auto width = static_cast<std::int32_t>(shape[first + 1]);
    const auto height = static_cast<std::int32_t>(shape[first]);
    const std::int32_t channels = image.channels();
    const std::ptrdiff_t rowStride = rowStrideOf(array, first, width, height, channels);
    const py::ssize_t sampleBytes = array.itemsize();
    if (!packedRows(array, first, width, channels) ||
        !rowsApart(rowStride, width, channels, sampleBytes)) {
        const std::string any = first == 1 ? "any, any" : "any";
        const std::string packed = shape.size() == std::size_t(first + 2)
                                       ? "(" + any + ", " + std::to_string(sampleBytes) + ")"
                                       : "(" + any + ", " + std::to_string(channels * sampleBytes) +
                                             ", " + std::to_string(sampleBytes) + ")";
        throw py::value_error(
            "out: strides " + tupleText(stridesOf(array)) +
            ", expected pixels packed along its rows, strides " + packed + ", rows at least " +
            std::to_string(std::int64_t{width} * channels * sampleBytes) + " bytes apart");
    }
    if (first == 1 && array.shape(0) > 1) {
        const std::uint64_t reach = frameReach(array);
        if (static_cast<std::uint64_t>(std::abs(array.strides(0))) < reach) {
            throw py::value_error("out: strides " + tupleText(stridesOf(array)) +
                                  ", expected frames that do not overlap, at least " +
                                  std::to_string(reach) + " bytes apart");
        }
    }
    const std::ptrdiff_t frameStride = first == 1 && array.shape(0) > 1 ? array.strides(0) : 0;
    if (!samplesAligned(array, rowStride, frameStride)) {
        throw py::value_error("out: strides " + tupleText(stridesOf(array)) +
                              ", expected uint16 samples on even addresses, rows and frames an "
                              "even number of bytes apart");
    }
    if (sharesMemory(array, image.given())) {
        throw py::value_error("out: shares memory with image, expected an array of its own");
    }
    return array;
}

}  // namespace bresenham_python
