// SPDX-License-Identifier: MIT
// The table: the rows of variant_list.def this build holds (variant_families.hpp), best first.
// A mapped variant's line and plane entries are its kernel set's, through a column map; the
// reference's are the plain scaler's.
#include "dispatch/variant_table.hpp"

#include "dispatch/kernel_sets.hpp"
#include "dispatch/variant_families.hpp"
#include "plan/line_scaler.hpp"
#include "plan/scale_plan.hpp"
#include "reference/plain.hpp"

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

enum class Family { x86, arm64, portable, reference };

template <const RowKernels& (*kernels)(), Family family>
constexpr Variant rowOf(std::string_view name, unsigned features) {
    if constexpr (family == Family::reference) {
        return {name, features, kernels, &plain::scaleLine, &plain::scalePlane};
    } else {
        return {name, features, kernels, &lineWith<kernels>, &planeWith<kernels>};
    }
}

#define SCALING_VARIANT_ROW(name, family, kernels, features, file, flags) \
    SCALING_IN_BUILD_##family(rowOf<&kernels, Family::family>(name, features), )

constexpr Variant kRows[] = {
#include "dispatch/variant_list.def"
};

#undef SCALING_VARIANT_ROW

}  // namespace

VariantRows variantTable() {
    return {kRows, sizeof(kRows) / sizeof(kRows[0])};
}

}  // namespace scaling::detail
