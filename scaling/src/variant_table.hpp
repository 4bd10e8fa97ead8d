// SPDX-License-Identifier: MIT
// The variant table as data: every variant a build can hold, best first, with the processor
// features it needs and its row kernels. Which rows a build has is chosen by the file CMake
// compiles (variant_table.cpp, or variant_table_plain_only.cpp with SCALING_PLAIN_ONLY); keep
// the names in step with the list in scaling/CMakeLists.txt, which checks SCALING_VARIANT.
#pragma once

#include <cstddef>

#include "plain.hpp"
#include "row_kernels.hpp"
#include "variants.hpp"

namespace scaling::detail {

// Processor features a variant may need, as bits; variants.cpp asks the processor for them.
enum ProcessorFeature : unsigned {
    kSsse3 = 1u << 0,
    kAvx2 = 1u << 1,
    kAvx512f = 1u << 2,
    kAvx512bw = 1u << 3,
    kAvx512vbmi = 1u << 4,
};

struct VariantRow {
    const char* name;
    unsigned features;  // all of them needed
    const RowKernels& (*kernels)();
    LineFn scaleLine;
    PlaneFn scalePlane;
};

// The reference, in every build's table and always last.
inline constexpr VariantRow kPlainRow{"plain", 0, &walkingKernels, &plain::scaleLine,
                                      &plain::scalePlane};

struct VariantRows {
    const VariantRow* rows;
    std::size_t count;
};

VariantRows variantTable();

}  // namespace scaling::detail
