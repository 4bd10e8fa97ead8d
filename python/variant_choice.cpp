// SPDX-License-Identifier: MIT
#include "variant_choice.hpp"

#include <pybind11/stl.h>

#include <string>
#include <vector>

#include "dispatch/variants.hpp"

namespace bresenham_python {

namespace py = pybind11;

void defineVariantChoice(py::module_& module) {
    py::module_ variants = module.def_submodule(
        "_variants",
        "Internal, for the module's tests only: the library's variants this processor runs, and "
        "which one the module's calls go through. Not for concurrent use with scaling calls.");
    variants.def(
        "available",
        [] {
            std::vector<std::string> names;
            for (const scaling::detail::Variant& v : scaling::detail::availableVariants()) {
                names.emplace_back(v.name);
            }
            return names;
        },
        "The names of the variants this processor runs, best first, \"plain\" last.");
    variants.def(
        "current", [] { return std::string(scaling::detail::currentVariant().name); },
        "The variant calls go through now (plans keep the one current when they were made).");
    variants.def(
        "use",
        [](const std::string& name) {
            if (!scaling::detail::useVariant(name)) {
                throw py::value_error("no variant " + name + " on this processor");
            }
        },
        py::arg("name"), "Routes later calls (and plans made later) through the named variant.");
}

}  // namespace bresenham_python
