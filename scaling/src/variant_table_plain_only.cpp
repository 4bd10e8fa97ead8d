// SPDX-License-Identifier: MIT
// The table of a build with the plain scaler alone (SCALING_PLAIN_ONLY): no other kernels are
// compiled.
#include "variant_table.hpp"

namespace scaling::detail {

VariantRows variantTable() {
    return {&kPlainVariant, 1};
}

}  // namespace scaling::detail
