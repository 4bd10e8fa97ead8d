// SPDX-License-Identifier: MIT
// The walking kernels: each row stepped sample by sample as it is resampled, with no column map,
// so a plan with them needs no memory beyond itself. The plain variant's plans use them, every
// plan's rows past 2^31 - 1 samples (which the map's 32-bit offsets cannot hold), and the public
// scalePlane's stack plan of any variant when the memory for a column map cannot be had. No
// vector code: a build with the plain scaler alone compiles this set and no other.
#include "kernels/sets/walking_set.hpp"

namespace scaling::detail {

const RowKernels& walkingKernels() {
    return walkingKernelsOf<std::uint8_t>();
}

}  // namespace scaling::detail
