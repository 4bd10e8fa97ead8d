// SPDX-License-Identifier: MIT
// The walking set of 16-bit samples: the plain variant's 16-bit rows, and any variant's past the
// column map's reach.
#include "kernels/sets/walking_set.hpp"

namespace scaling::detail {

const RowKernels& walkingKernels16() {
    return walkingKernelsOf<std::uint16_t>();
}

}  // namespace scaling::detail
