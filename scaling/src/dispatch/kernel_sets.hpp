// SPDX-License-Identifier: MIT
// The kernel sets of the variant list this build holds, declared: each is defined in its file of
// kernels/sets, compiled for its instruction set and only called once the processor is known to
// have it.
#pragma once

#include "dispatch/variant_families.hpp"
#include "kernels/row_kernels.hpp"

namespace scaling::detail {

#define SCALING_VARIANT_ROW(name, family, kernels, features, file, flags) \
    SCALING_IN_BUILD_##family(const RowKernels& kernels();)
#include "dispatch/variant_list.def"
#undef SCALING_VARIANT_ROW

}  // namespace scaling::detail
