// SPDX-License-Identifier: MIT
// The Python module bresenham_scaling: numpy uint8 and uint16 arrays handed to the library's image
// interface (scaling/image.hpp) as they lie in memory, every argument checked first, the GIL
// released while the library runs.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "array_image.hpp"
#include "call_arguments.hpp"
#include "scaling/image.hpp"
#include "scaling/plan.hpp"
#include "scaling/scaling.hpp"
#include "scaling/thread_pool.hpp"
#include "variant_choice.hpp"

namespace py = pybind11;
using bresenham_python::ArrayImage;
using bresenham_python::Size;

namespace {

// The plan comes from the library and goes back through its own release function, not through
// delete.
struct PlanRelease {
    void operator()(scaling::ScalePlan* plan) const { scaling::releaseScalePlan(plan); }
};
using PlanHandle = std::unique_ptr<scaling::ScalePlan, PlanRelease>;

PlanHandle makePlan(Size source, Size target, std::int32_t channels, std::int32_t sampleBytes) {
    PlanHandle plan(scaling::makeImagePlan(source.width, source.height, target.width, target.height,
                                           channels, scaling::kIntendedMidpoint, sampleBytes));
    if (!plan) {
        // Every size and channel count was checked: only memory can be missing.
        PyErr_Format(PyExc_MemoryError, "no memory for the plan of %d x %d to %d x %d",
                     source.width, source.height, target.width, target.height);
        throw py::error_already_set();
    }
    return plan;
}

// The threads every call with threads > 1 shares: made at the first such call, with the GIL held,
// and kept to the end (its workers never touch Python). A child of fork() holds none of the
// parent's workers, so it makes a pool of its own.
scaling::ThreadPool& sharedPool() {
    static scaling::ThreadPool* pool = nullptr;
    static pid_t owner = 0;
    if (pool == nullptr || owner != getpid()) {
        pool = new scaling::ThreadPool(0);
        owner = getpid();
    }
    return *pool;
}

// A thread takes part only for this many target bytes or more (some 10 to 25 us of work): below
// that, handing bands out costs more than they take, so more threads never make a small target
// slower. Measured with bench/python_threads_bench.py.
const std::int64_t kThreadBytes = 512 * 1024;
// Bands per thread: each thread takes the next band left, so one that starts late takes less.
const std::int64_t kBandsPerThread = 2;

// How a call is cut up: bands of the target and the threads that take them.
struct Split {
    std::int32_t bands;
    unsigned threads;
    // The shared pool, taken with the GIL held; null for the calling thread alone.
    scaling::ThreadPool* pool = nullptr;
};

// Target rows in the library's split.bands bands of near-equal height (scaling::targetBand) on the
// shared pool, on at most split.threads threads, the calling one among them.
template <typename Sample>
void scaleBands(const scaling::ScalePlan* plan, const scaling::TargetImageOf<Sample>& target,
                const scaling::SourceImageOf<Sample>& source, Split split) {
    auto band = [&](unsigned index) {
        const scaling::TargetRows rows =
            scaling::targetBand(target.height, split.bands, static_cast<std::int32_t>(index));
        scaling::TargetImageOf<Sample> part = target;
        part.data = reinterpret_cast<Sample*>(reinterpret_cast<char*>(target.data) +
                                              std::ptrdiff_t{rows.first} * target.stride);
        part.height = rows.count;
        scaling::scaleImageRows(plan, part, source, 0, rows.first);
    };
    if (split.bands == 1) {
        band(0);
        return;
    }
    split.pool->run(static_cast<unsigned>(split.bands), band, split.threads);
}

std::int64_t threadsArgument(py::handle threads) {
    const std::int64_t count = bresenham_python::integerArgument(threads, "threads");
    if (count < 1) {
        throw py::value_error("threads: expected at least 1, got " + std::to_string(count));
    }
    return count;
}

// The threads for `threads` asked: no more than the pool's, nor than the target's bytes pay for
// (kThreadBytes each). Called with the GIL held, as it may make the pool.
unsigned threadsFor(std::int64_t threads, std::int64_t bytes) {
    if (threads == 1 || bytes < 2 * kThreadBytes) {
        return 1;
    }
    return static_cast<unsigned>(
        std::min({threads, std::int64_t{sharedPool().threads()}, bytes / kThreadBytes}));
}

Split splitFor(std::int64_t threads, std::int64_t targetBytes, Size size) {
    const unsigned used = threadsFor(threads, targetBytes);
    if (used == 1) {
        return {1, 1};
    }
    return {static_cast<std::int32_t>(std::min<std::int64_t>(size.height, kBandsPerThread * used)),
            used, &sharedPool()};
}

// The checked arguments of one call, and the array the result goes to.
struct Call {
    ArrayImage image;
    py::array result;
    Size size;                         // the target's
    std::ptrdiff_t targetFrameStride;  // from one frame of the result to the next
    Split split;                       // the bands of an image, or the frames of a stack
};

// The shape an image must have: a Scaler's source size and channel count.
struct Expected {
    Size size;
    std::int32_t channels;
};

bool stackArgument(py::handle stack) {
    if (!PyBool_Check(stack.ptr())) {
        throw py::type_error("stack: expected True or False, got " +
                             std::string(py::str(py::type::handle_of(stack).attr("__name__"))));
    }
    return stack.ptr() == Py_True;
}

// out, threads and stack may be null: not given.
Call prepare(py::handle imageArgument, Size size, py::handle out, py::handle threads,
             py::handle stack, const Expected* expected = nullptr) {
    const bool stacked = stack.ptr() != nullptr && stackArgument(stack);
    Call call{ArrayImage::describe(imageArgument, "image", stacked), {}, size, 0, {1, 1}};
    if (expected != nullptr && !call.image.has(expected->size, expected->channels)) {
        throw py::value_error("image: " + call.image.describedShape() + ", expected width " +
                              std::to_string(expected->size.width) + ", height " +
                              std::to_string(expected->size.height) + " and " +
                              std::to_string(expected->channels) +
                              " channel(s), as this Scaler was made for");
    }
    const std::vector<py::ssize_t> shape = call.image.resultShape(size);
    const std::int64_t threadCount = threads.ptr() != nullptr ? threadsArgument(threads) : 1;
    const bool hasOut = out.ptr() != nullptr && !out.is_none();
    if (hasOut) {
        call.result = bresenham_python::checkedOut(out, shape, call.image);
    }
    // Every argument is checked: the work starts here.
    call.image.takeInPlaceOrCopy();
    if (!hasOut) {
        call.result = bresenham_python::newResult(shape, call.image);
    }
    const py::ssize_t frames = call.image.frames();
    if (frames == 0) {
        call.split = {1, 1};  // an empty stack: an empty result, nothing to scale
    } else if (call.image.stacked() && frames > 1) {
        call.targetFrameStride = call.result.strides(0);
        const std::int64_t bytes = call.image.frameBytes(size) * frames;
        const unsigned used = threadsFor(std::min<std::int64_t>(threadCount, frames), bytes);
        call.split = {1, used, used > 1 ? &sharedPool() : nullptr};
    } else {
        call.split = splitFor(threadCount, call.image.frameBytes(size), size);
    }
    return call;
}

// Scales what prepare checked, with the GIL released: an image in bands, or a stack frame by
// frame, each frame one job for the pool's threads. plan is null where the image is scaled on
// the calling thread in one piece; else it was made for the image's sample width.
template <typename Sample>
void scaleCallOf(const Call& call, const scaling::ScalePlan* plan) {
    py::array result = call.result;
    const scaling::TargetImageOf<Sample> first =
        bresenham_python::targetOf<Sample>(result, call.image, call.size);
    py::gil_scoped_release unlocked;
    if (!call.image.stacked() || call.image.frames() == 1) {
        if (plan == nullptr) {
            scaling::scaleImage(first, call.image.source<Sample>(), scaling::kIntendedMidpoint);
        } else {
            scaleBands(plan, first, call.image.source<Sample>(), call.split);
        }
        return;
    }
    auto frame = [&](unsigned index) {
        scaling::TargetImageOf<Sample> target = first;
        target.data = reinterpret_cast<Sample*>(reinterpret_cast<char*>(target.data) +
                                                std::ptrdiff_t(index) * call.targetFrameStride);
        if (plan == nullptr) {
            scaling::scaleImage(target, call.image.source<Sample>(index),
                                scaling::kIntendedMidpoint);
        } else {
            scaling::scaleImageRows(plan, target, call.image.source<Sample>(index), 0, 0);
        }
    };
    const auto frames = static_cast<unsigned>(call.image.frames());
    if (call.split.threads == 1) {
        for (unsigned index = 0; index < frames; ++index) {
            frame(index);
        }
    } else {
        call.split.pool->run(frames, frame, call.split.threads);
    }
}

void scaleCall(const Call& call, const scaling::ScalePlan* plan) {
    if (call.image.sampleBytes() == 2) {
        scaleCallOf<std::uint16_t>(call, plan);
    } else {
        scaleCallOf<std::uint8_t>(call, plan);
    }
}

// Whether scale() makes a plan: for bands, or for the frames of a stack, which share it.
bool wantsPlan(const Call& call) {
    return (call.image.stacked() && call.image.frames() > 1) || call.split.bands > 1;
}

using bresenham_python::bindArguments;
using bresenham_python::Parameter;

py::array scale(const py::args& args, const py::kwargs& kwargs) {
    py::handle values[5];
    bindArguments("scale()", args, kwargs,
                  {{"image", true, false},
                   {"size", true, false},
                   {"out", false, true},
                   {"threads", false, true},
                   {"stack", false, true}},
                  values);
    Call call = prepare(values[0], bresenham_python::sizeArgument(values[1], "size"), values[2],
                        values[3], values[4]);
    if (wantsPlan(call)) {
        const scaling::SourceImage16 source = call.image.source<std::uint16_t>();
        const PlanHandle plan = makePlan({source.width, source.height}, call.size, source.channels,
                                         call.image.sampleBytes());
        scaleCall(call, plan.get());
    } else {
        scaleCall(call, nullptr);
    }
    return call.result;
}

class Scaler {
  public:
    Scaler(py::handle sourceSize, py::handle targetSize, py::handle channels)
        : source_(bresenham_python::sizeArgument(sourceSize, "source_size")),
          target_(bresenham_python::sizeArgument(targetSize, "target_size")),
          channels_(bresenham_python::channelsArgument(channels)),
          plan_(makePlan(source_, target_, channels_, 1)) {}

    static Scaler fromArguments(const py::args& args, const py::kwargs& kwargs) {
        py::handle values[3];
        bindArguments(
            "Scaler()", args, kwargs,
            {{"source_size", true, false}, {"target_size", true, false}, {"channels", true, false}},
            values);
        return Scaler(values[0], values[1], values[2]);
    }

    py::array call(const py::args& args, const py::kwargs& kwargs) const {
        py::handle values[4];
        bindArguments("Scaler.__call__()", args, kwargs,
                      {{"image", true, false},
                       {"out", false, true},
                       {"threads", false, true},
                       {"stack", false, true}},
                      values);
        const Expected expected{source_, channels_};
        const Call call = prepare(values[0], target_, values[1], values[2], values[3], &expected);
        scaleCall(call, planFor(call.image.sampleBytes()));
        return call.result;
    }

    // A tuple in (width, height) order, so it can be passed straight back as a size argument.
    py::tuple sourceSize() const { return py::make_tuple(source_.width, source_.height); }
    py::tuple targetSize() const { return py::make_tuple(target_.width, target_.height); }
    std::int32_t channels() const { return channels_; }

    // Reads like the constructor call, for example "Scaler((640, 480), (320, 240), 3)".
    std::string repr() const {
        return "Scaler((" + std::to_string(source_.width) + ", " + std::to_string(source_.height) +
               "), (" + std::to_string(target_.width) + ", " + std::to_string(target_.height) +
               "), " + std::to_string(channels_) + ")";
    }

  private:
    // The plan for samples of sampleBytes: the 8-bit one made with the Scaler, the 16-bit one at
    // the first uint16 call, so that a Scaler used on one width holds one plan. Called with the
    // GIL held, which makes the check and the making one step for every Python thread.
    const scaling::ScalePlan* planFor(std::int32_t sampleBytes) const {
        if (sampleBytes == 1) {
            return plan_.get();
        }
        if (!plan16_) {
            plan16_ = makePlan(source_, target_, channels_, 2);
        }
        return plan16_.get();
    }

    Size source_;
    Size target_;
    std::int32_t channels_;
    PlanHandle plan_;
    mutable PlanHandle plan16_;
};

}  // namespace

PYBIND11_MODULE(bresenham_scaling, module) {
    // The docstrings carry their own signature lines, which also give inspect.signature.
    py::options options;
    options.disable_function_signatures();

    module.doc() = R"doc(Exact integer Bresenham-style scaling of uint8 and uint16 numpy arrays.

An image is a uint8 or uint16 array of shape (height, width) or (height, width, channels) with 1
to 4 interleaved channels (grey, a chroma pair, RGB, RGBA, ...). A stack of frames, (frames, height,
width, channels), or (frames, height, width) with stack=True, is scaled frame by frame in one
call. Sizes are given as (width, height), the order cv2.resize and PIL use. The result is a new
C-contiguous array of the image's dtype and of the same number of dimensions and channels, or
the array passed as out=.

16-bit samples: a uint16 image takes every layout a uint8 one takes and is scaled at 16 bits, with
the same stepping and blend. Its samples must be in this machine's byte order (numpy.uint16); an
array of the other byte order ('>u2' on a little-endian machine) is refused with a TypeError naming its dtype, never
swapped in silence: image.astype(numpy.uint16) converts it.

Exact: channel c of the result is, sample for sample, what the library's scalePlane (8- or
16-bit, as the image) makes of channel c taken on its own as a gap-free plane, and the same on
every processor. There is no rounding mode or filter to choose.

The stepping: target sample t along a row (and target row t down the image) comes from source
position floor(t * S / T), S and T the source and target lengths. Its error term is
(t * S) mod T. Where that is at least the midpoint, trunc(T * 0.5), the sample is blended with its
right-hand neighbour (the row with the row below) as the truncated mean (a + b) >> 1. On an
enlargement the last T // (2 * S) + 1 samples (or rows) repeat the last source sample (or row).

Memory: an array whose pixels are packed along its rows (strides[2] == one sample and strides[1]
== channels samples, any row stride: padded, sliced or negative, as a crop or a view flipped upside down
gives) is read where it lies, with no copy. Any other layout (a view flipped left to right, every
other column, a channel order reversed, Fortran order, uint16 at an odd address) is copied once
into a C-contiguous array first. Other dtypes are refused, never converted. Only the selected pixels of a view are read, and
out= is written only at its own pixels.

Threads: the GIL is released while the library scales, so calls from several Python threads run
at once. threads=n scales bands of the target's rows, through one plan, on at most n threads: the
calling one and the workers of one pool the module keeps from its first such call on (as many
threads as the processors the process may run on, less the caller), so no thread is started per
call. A thread takes part only for each 512 KiB of target, so a small target is scaled on the
calling thread alone, as with threads=1; a sleeping worker is woken only for 0.1 ms of work or
more. The frames of a stack are the jobs of the pool's
threads, one frame at a time each. A Scaler may be called from several threads at once; it
pickles as its sizes and channel count, so it can be sent to another process.

Errors: every argument is checked before any work. A wrong type or dtype raises TypeError, a wrong
shape, size, layout or overlap ValueError, each naming the argument and what was expected; a
misspelt, missing, repeated or misplaced argument TypeError naming it, as Python's own message
does; no memory for the result or a plan raises MemoryError.
)doc";

    module.def("scale", &scale,
               R"doc(scale(image, size, *, out=None, threads=1, stack=False)
--

Scales image to size = (width, height) and returns the result.

image: uint8 or uint16 (this machine's byte order) array, (height, width) or (height, width, channels) with channels 1 to 4, or a stack
  of such frames, (frames, height, width, channels), or (frames, height, width) with stack=True;
  read in place when its pixels are packed along its rows (any row and frame stride), else
  copied once.
size: (width, height), each 1 to 2**31 - 1.
out: None, or a writeable array of the image's dtype and the result's shape, (height, width) for a 2-D image and
  (height, width, channels) for a 3-D one (with the frames first for a stack), with pixels packed
  along its rows (strides[-1] == one sample, strides[-2] == channels samples; any row stride, e.g. a region of a
  larger canvas; frames that do not overlap). Only its pixels are written. It must not share
  memory with image. It is returned.
threads: at most this many threads (at least 1) scale bands of the target: no more than the
  processors, and one per 512 KiB of target (a smaller target stays on the calling thread); a
  stack's frames are spread over them, one frame at a time.
stack: True for a 3-D image that is a stack of 2-D frames, (frames, height, width); a 4-D image
  is always a stack.

The result's channel c is exactly what the library's scalePlane makes of channel c of image as a
gap-free plane (see the module's help for the stepping and the midpoint blend).
)doc");

    // The constructor takes handles for the same reason as scale(): the argument checks decide
    // what is accepted and word the errors.
    py::class_<Scaler>(module, "Scaler", R"doc(Scaler(source_size, target_size, channels)
--

A plan for scaling images of one size and channel count to one target size, made once: the
column map every row of such a scaling shares. Calling it scales an image with it, with the same
bytes scale() gives, for an image or a stack of frames. source_size and target_size are
(width, height); channels is 1 to 4 (a 2-D image has 1). A Scaler may be called from several
threads at once; it pickles as its sizes and channel count (the plan is made again). It takes
uint8 and uint16 images alike; its 16-bit plan is made at its first uint16 call.
)doc")
        .def(py::init(&Scaler::fromArguments),
             R"doc(__init__(self, source_size, target_size, channels)
--

Makes the plan; MemoryError when its memory cannot be had.
)doc")
        .def("__call__", &Scaler::call,
             R"doc(__call__(self, image, *, out=None, threads=1, stack=False)
--

Scales image, of this Scaler's source size and channel count (or a stack of such frames), to its
target size; image, out, threads and stack as for scale().
)doc")
        .def(
            "__reduce__",
            [](const py::object& self) {
                const Scaler& scaler = self.cast<const Scaler&>();
                return py::make_tuple(
                    py::type::of(self),
                    py::make_tuple(scaler.sourceSize(), scaler.targetSize(), scaler.channels()));
            },
            "A Scaler pickles as its sizes and channel count; the plan is made again.")
        .def_property_readonly("source_size", &Scaler::sourceSize,
                               "The source size, (width, height).")
        .def_property_readonly("target_size", &Scaler::targetSize,
                               "The target size, (width, height).")
        .def_property_readonly("channels", &Scaler::channels, "Channels per pixel, 1 to 4.")
        .def("__repr__", &Scaler::repr);

    module.attr("MAX_SIZE") = std::numeric_limits<std::int32_t>::max();
    module.attr("MAX_CHANNELS") = scaling::kMaxChannels;
    module.attr("__version__") = BRESENHAM_VERSION;
    bresenham_python::defineVariantChoice(module);
}
