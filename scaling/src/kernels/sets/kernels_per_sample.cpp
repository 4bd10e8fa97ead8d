// SPDX-License-Identifier: MIT
// The column map applied one sample at a time: portable, and the fallback on any processor.
#include "kernels/sets/per_sample_set.hpp"

namespace scaling::detail {

// Made in the order the set's functions had before it was a template, which keeps each where it
// was in the file, and so its speed (per_sample_set.hpp).
namespace {
template void resamplePerSample<std::uint8_t>(std::uint8_t*, const std::uint8_t*, const ColumnMap&);
template void resampleBlendingPerSample<std::uint8_t>(std::uint8_t*, const std::uint8_t*,
                                                      const ColumnMap&, const std::uint8_t*,
                                                      std::uint8_t*);
template void decimatePerSample<std::uint8_t>(std::uint8_t*, const std::uint8_t*, std::int64_t,
                                              std::int64_t, std::int64_t);
template void decimateBlendingPerSample<std::uint8_t>(std::uint8_t*, const std::uint8_t*,
                                                      std::int64_t, std::int64_t, std::int64_t,
                                                      const std::uint8_t*, std::uint8_t*);
template void doubleRowPerSample<std::uint8_t>(std::uint8_t*, const std::uint8_t*, std::int64_t,
                                               std::int64_t);
template void doubleRowBlendingPerSample<std::uint8_t>(std::uint8_t*, const std::uint8_t*,
                                                       std::int64_t, std::int64_t,
                                                       const std::uint8_t*, std::uint8_t*);
template void averagePerSample<std::uint8_t>(std::uint8_t*, const std::uint8_t*,
                                             const std::uint8_t*, std::int64_t);
template void scaleHeightOnlyPerSample<std::uint8_t>(const HeightOnlyBand&);
}  // namespace

const RowKernels& perSampleKernels() {
    return perSampleKernelsOf<std::uint8_t>();
}

}  // namespace scaling::detail
