// SPDX-License-Identifier: MIT
// bresenham_scaling._variants: which of the library's variants the module's calls go through, for
// the module's own tests, which run their byte checks on each. Internal: the underscore keeps it
// out of help() and out of the stub package, and nothing outside the tests may rely on it.
#pragma once

#include <pybind11/pybind11.h>

namespace bresenham_python {

void defineVariantChoice(pybind11::module_& module);

}  // namespace bresenham_python
