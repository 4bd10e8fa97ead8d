// SPDX-License-Identifier: MIT
// The table of a build with the mapped variants: the rows of variant_list.def this processor
// family has, the per-sample kernels over the column map, the plain scaler.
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

// A mapped variant's line and plane entries are its kernel set's, through a column map.
template <const RowKernels& (*kernels)()>
constexpr Variant mapped(std::string_view name, unsigned features) {
    return {name, features, kernels, &lineWith<kernels>, &planeWith<kernels>};
}

#if defined(__x86_64__) || defined(__i386__)
#define SCALING_ROW_x86(name, kernels, features) mapped<&kernels>(name, features),
#else
#define SCALING_ROW_x86(name, kernels, features)
#endif
#if defined(__aarch64__)
#define SCALING_ROW_arm64(name, kernels, features) mapped<&kernels>(name, features),
#else
#define SCALING_ROW_arm64(name, kernels, features)
#endif
#define SCALING_ROW_portable(name, kernels, features) mapped<&kernels>(name, features),
#define SCALING_ROW_reference(name, kernels, features) kPlainVariant,
#define SCALING_VARIANT_ROW(name, family, kernels, features, file, flags) \
    SCALING_ROW_##family(name, kernels, features)

constexpr Variant kRows[] = {
#include "variant_list.def"
};

#undef SCALING_VARIANT_ROW
#undef SCALING_ROW_x86
#undef SCALING_ROW_arm64
#undef SCALING_ROW_portable
#undef SCALING_ROW_reference

}  // namespace

VariantRows variantTable() {
    return {kRows, sizeof(kRows) / sizeof(kRows[0])};
}

}  // namespace scaling::detail
