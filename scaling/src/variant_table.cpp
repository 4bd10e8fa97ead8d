// SPDX-License-Identifier: MIT
// The table of a build with the mapped variants: the vector kernels this processor family has,
// the per-sample kernels over the column map, the plain scaler.
#include "variant_table.hpp"

#include "mapped_scaler.hpp"
#include "scale_plan.hpp"

namespace scaling::detail {

namespace {

template <const RowKernels& (*kernels)()>
void lineWith(std::uint8_t* target, const std::uint8_t* source, std::int32_t sourceLength,
              std::int32_t targetLength, float midpointFraction) {
    scaleLineMapped(kernels(), target, source, sourceLength, targetLength, midpointFraction);
}

template <const RowKernels& (*kernels)()>
void planeWith(std::uint8_t* target, const std::uint8_t* source, std::int32_t sourceWidth,
               std::int32_t sourceHeight, std::int32_t targetWidth, std::int32_t targetHeight,
               float midpointFraction) {
    scalePlaneWith(kernels(), target, source, sourceWidth, sourceHeight, targetWidth, targetHeight,
                   midpointFraction);
}

template <const RowKernels& (*kernels)()>
constexpr VariantRow mapped(const char* name, unsigned features) {
    return {name, features, kernels, &lineWith<kernels>, &planeWith<kernels>};
}

constexpr VariantRow kRows[] = {
#if defined(__x86_64__) || defined(__i386__)
    mapped<&avx512VbmiKernels>("AVX512VBMI", kAvx512f | kAvx512bw | kAvx512vbmi),
    mapped<&avx2Kernels>("AVX2", kAvx2),
    mapped<&ssse3Kernels>("SSSE3", kSsse3),
#endif
#if defined(__aarch64__)
    // Advanced SIMD is part of every AArch64 processor.
    mapped<&neonKernels>("NEON", 0),
#endif
    mapped<&perSampleKernels>("scalar-map", 0),
    kPlainRow,
};

}  // namespace

VariantRows variantTable() {
    return {kRows, sizeof(kRows) / sizeof(kRows[0])};
}

}  // namespace scaling::detail
