// The column map applied one sample at a time: portable, and the fallback on any processor.
#include "map_scalar.hpp"
#include "row_kernels.hpp"

namespace scaling::detail {

namespace {

void resampleScalar(std::uint8_t* target, const std::uint8_t* row, const ColumnMap& map) {
    resampleSamples(target, row, map, 0, map.length);
}

void averageScalar(std::uint8_t* target, const std::uint8_t* a, const std::uint8_t* b,
                   std::int64_t length) {
    averageSamplesFrom(target, a, b, 0, length);
}

}  // namespace

const RowKernels& scalarKernels() {
    static const RowKernels kernels{1, &resampleScalar, &averageScalar};
    return kernels;
}

}  // namespace scaling::detail
