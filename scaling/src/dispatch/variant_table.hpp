// SPDX-License-Identifier: MIT
// The variant table: the rows of variant_list.def this build holds, best first (variant_table.cpp;
// with SCALING_PLAIN_ONLY the reference alone).
#pragma once

#include <cstddef>

#include "dispatch/variants.hpp"
#include "kernels/row_kernels.hpp"

namespace scaling::detail {

// Processor features a variant may need, as bits; variants.cpp asks the processor for them.
enum ProcessorFeature : unsigned {
    kSsse3 = 1u << 0,
    kAvx2 = 1u << 1,
    kAvx512f = 1u << 2,
    kAvx512bw = 1u << 3,
    kAvx512vbmi = 1u << 4,
};

struct VariantRows {
    const Variant* rows;
    std::size_t count;
};

VariantRows variantTable();

// The ProcessorFeature bits this processor has.
unsigned processorFeatures();

}  // namespace scaling::detail
