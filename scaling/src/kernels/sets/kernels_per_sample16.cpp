// SPDX-License-Identifier: MIT
// The per-sample set of 16-bit samples: every variant's 16-bit rows but plain's.
#include "kernels/sets/per_sample_set.hpp"

namespace scaling::detail {

const RowKernels& perSampleKernels16() {
    return perSampleKernelsOf<std::uint16_t>();
}

}  // namespace scaling::detail
