// The row operations a fast scaler is made of, one set per instruction set. Each set lives in
// a file compiled for its instruction set and is only called once the processor is known to have
// it.
#pragma once

#include <cstdint>

#include "column_map.hpp"

namespace scaling::detail {

struct RowKernels {
    BlockShape shape;  // what the column map must be built with for resample
    bool usesMasks;    // false for per-sample kernels, which need only offsets and blends
    // target[i] for i < map.length: row[offset[i]], averaged with row[offset[i] + 1] if blend[i].
    void (*resample)(std::uint8_t* target, const std::uint8_t* row, const ColumnMap& map);
    // The same, and blended[i] = averageSamples(upper[i], target[i]) in the same pass. blended
    // may be target or upper: each sample is read before it is written.
    void (*resampleBlending)(std::uint8_t* target, const std::uint8_t* row, const ColumnMap& map,
                             const std::uint8_t* upper, std::uint8_t* blended);
    // An exact reduction, where no sample blends: target[i] = row[i * stride] for i < length,
    // stride 2 or more; no column map is read. The blending form writes blended as
    // resampleBlending does.
    void (*decimate)(std::uint8_t* target, const std::uint8_t* row, std::int64_t stride,
                     std::int64_t length);
    void (*decimateBlending)(std::uint8_t* target, const std::uint8_t* row, std::int64_t stride,
                             std::int64_t length, const std::uint8_t* upper, std::uint8_t* blended);
    // An exact doubling (doubles() in stepping.hpp): the 2 * sourceLength samples from row, no
    // column map read; the blending form as above.
    void (*doubleRow)(std::uint8_t* target, const std::uint8_t* row, std::int64_t sourceLength);
    void (*doubleRowBlending)(std::uint8_t* target, const std::uint8_t* row,
                              std::int64_t sourceLength, const std::uint8_t* upper,
                              std::uint8_t* blended);
    // The average of rows upper and lower, each resampled, in one pass, for a map with a
    // repeating pattern (ColumnMap::periodic); null where the kernels have no such form.
    void (*resampleAveraged)(std::uint8_t* target, const std::uint8_t* upper,
                             const std::uint8_t* lower, const ColumnMap& map);
    // target[i] = averageSamples(a[i], b[i]) for i < length.
    void (*average)(std::uint8_t* target, const std::uint8_t* a, const std::uint8_t* b,
                    std::int64_t length);
    // target[i] = source[i] for i < count, as fast wherever the two lie; they do not overlap.
    void (*copy)(std::uint8_t* target, const std::uint8_t* source, std::int64_t count);
};

const RowKernels& scalarKernels();
#if defined(__x86_64__) || defined(__i386__)
const RowKernels& ssse3Kernels();
const RowKernels& avx2Kernels();
const RowKernels& avx512VbmiKernels();
#endif
#if defined(__aarch64__)
const RowKernels& neonKernels();
#endif

}  // namespace scaling::detail
