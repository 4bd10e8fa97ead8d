// SPDX-License-Identifier: MIT
// bresenham_scaling_direct: the library's entries called with no layer between, for the module's
// tests (scalePlane's bytes, the reference each channel is checked against) and its benchmark
// (scaleImage's own time on the same arrays). Built beside the module, never installed.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <chrono>
#include <cstdint>

#include "array_image.hpp"
#include "scaling/image.hpp"
#include "scaling/scaling.hpp"

namespace py = pybind11;
using bresenham_python::ArrayImage;

namespace {

// scalePlane of a C-contiguous 2-D plane of Sample to size = (width, height).
template <typename Sample>
py::array scalePlaneOf(const py::array_t<Sample>& source, py::handle size) {
    const bresenham_python::Size target = bresenham_python::sizeArgument(size, "size");
    py::array_t<Sample> result({target.height, target.width});
    scaling::scalePlane(result.mutable_data(), source.data(),
                        static_cast<std::int32_t>(source.shape(1)),
                        static_cast<std::int32_t>(source.shape(0)), target.width, target.height,
                        scaling::kIntendedMidpoint);
    return result;
}

// A uint8 plane through the 8-bit scalePlane, a uint16 one through the 16-bit one.
py::array scalePlane(py::handle plane, py::handle size) {
    const auto array = py::reinterpret_borrow<py::array>(plane);
    const bool planar = py::isinstance<py::array>(plane) && array.ndim() == 2 &&
                        (array.flags() & py::array::c_style) &&
                        array.dtype().attr("isnative").cast<bool>();
    if (planar && array.dtype().is(py::dtype::of<std::uint8_t>())) {
        return scalePlaneOf(py::array_t<std::uint8_t>::ensure(plane), size);
    }
    if (planar && array.dtype().is(py::dtype::of<std::uint16_t>())) {
        return scalePlaneOf(py::array_t<std::uint16_t>::ensure(plane), size);
    }
    throw py::value_error("plane: expected a C-contiguous 2-D uint8 or native uint16 array");
}

template <typename Sample>
double timeScaleImageOf(ArrayImage& source, py::array& target, bresenham_python::Size size,
                        std::int64_t count) {
    const scaling::SourceImageOf<Sample> from = source.source<Sample>();
    const scaling::TargetImageOf<Sample> to =
        bresenham_python::targetOf<Sample>(target, source, size);
    py::gil_scoped_release unlocked;
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t i = 0; i < count; ++i) {
        scaling::scaleImage(to, from, scaling::kIntendedMidpoint);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / double(count);
}

// Seconds per scaleImage call from image (described in place) into out, over `calls` calls.
double timeScaleImage(py::handle image, py::handle out, py::handle calls) {
    ArrayImage source = ArrayImage::describe(image, "image", false);
    auto target = py::reinterpret_borrow<py::array>(out);
    const bresenham_python::Size size{static_cast<std::int32_t>(target.shape(1)),
                                      static_cast<std::int32_t>(target.shape(0))};
    target = bresenham_python::checkedOut(out, source.resultShape(size), source);
    source.takeInPlaceOrCopy();
    const std::int64_t count = bresenham_python::integerArgument(calls, "calls");
    return source.sampleBytes() == 2 ? timeScaleImageOf<std::uint16_t>(source, target, size, count)
                                     : timeScaleImageOf<std::uint8_t>(source, target, size, count);
}

}  // namespace

PYBIND11_MODULE(bresenham_scaling_direct, module) {
    module.doc() = "The scaling library's entries, called directly: for tests and benchmarks.";
    module.def("scale_plane", &scalePlane, py::arg("plane"), py::arg("size"),
               "scalePlane of a C-contiguous 2-D uint8 or uint16 plane to size = (width, height), "
               "midpoint 0.5.");
    module.def("time_scale_image", &timeScaleImage, py::arg("image"), py::arg("out"),
               py::arg("calls"),
               "Seconds per scaleImage call from image into out, as scale(image, size, out=out) "
               "hands them to it, over `calls` calls with the GIL released.");
}
