// SPDX-License-Identifier: MIT
// The variant table: the rows of variant_list.def this build holds, best first. Which rows a build
// has is chosen by the file CMake compiles (variant_table.cpp, or variant_table_plain_only.cpp
// with SCALING_PLAIN_ONLY).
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

// The reference, in every build's table and always last: its line and plane entries are the plain
// scaler's; its plans (and so the public scalePlane) run the walking set.
#define SCALING_REFERENCE_x86(name, kernels)
#define SCALING_REFERENCE_arm64(name, kernels)
#define SCALING_REFERENCE_portable(name, kernels)
#define SCALING_REFERENCE_reference(name, kernels)                               \
    inline constexpr Variant kPlainVariant{name, 0, &kernels, &plain::scaleLine, \
                                           &plain::scalePlane};
#define SCALING_VARIANT_ROW(name, family, kernels, features, file, flags) \
    SCALING_REFERENCE_##family(name, kernels)
#include "variant_list.def"
#undef SCALING_VARIANT_ROW

struct VariantRows {
    const Variant* rows;
    std::size_t count;
};

VariantRows variantTable();

// The ProcessorFeature bits this processor has.
unsigned processorFeatures();

}  // namespace scaling::detail
