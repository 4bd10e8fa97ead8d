// SPDX-License-Identifier: MIT
// The arguments of a call taken from *args and **kwargs as Python binds them, so that a misspelt,
// missing, repeated or misplaced argument gets a message naming it, never the repr of a value (an
// array's can run to many lines).
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <initializer_list>

namespace bresenham_python {

namespace py = pybind11;

struct Parameter {
    const char* name;
    // Required parameters come first; a keyword-only one is never taken by position.
    bool required;
    bool keywordOnly;
};

// The value of each parameter, in order, as a borrowed handle: null for one not given. TypeError,
// worded as Python words its own, for anything Python would refuse in a call of a function with
// these parameters. `function` is the name shown, e.g. "scale()".
void bindArguments(const char* function, const py::args& args, const py::kwargs& kwargs,
                   std::initializer_list<Parameter> parameters, py::handle* values);

}  // namespace bresenham_python
