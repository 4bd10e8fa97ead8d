// SPDX-License-Identifier: MIT
// Which implementation the public functions run. Every build holds the plain one; the mapped ones
// (a column map and a kernel set) are added where the build and the processor support them (the
// table: variant_table.hpp). Tests run each of them against the plain one; the public functions
// start on the best, or on the one the build names (SCALING_VARIANT) where this processor can run
// it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace scaling::detail {

struct RowKernels;
class Strategy;

using LineFn = void (*)(std::uint8_t*, const std::uint8_t*, std::int32_t, std::int32_t, float);
using PlaneFn = void (*)(std::uint8_t*, const std::uint8_t*, std::int32_t, std::int32_t,
                         std::int32_t, std::int32_t, float);

// One variant: a row of the variant list (variant_list.def), as the table holds it.
struct Variant {
    std::string_view name;
    unsigned features;  // ProcessorFeature bits, all needed
    // The row kernels its plans run, and so the public scalePlane while it is current. For plain,
    // the walking set.
    const RowKernels& (*kernels)();
    // Its own line and plane entries: through a column map by its kernel set; for plain, the plain
    // scaler itself (plain.cpp), the reference.
    LineFn scaleLine;
    PlaneFn scalePlane;
};

// The variants this build holds that this processor can run, best first; "plain" is always last.
const std::vector<Variant>& availableVariants();

// The variant the public functions start on.
const Variant& startVariant();

// Routes the public functions through the named variant. Returns false, changing nothing, when
// no such variant is available here. Meant for tests and benchmarks, not for concurrent use.
bool useVariant(const std::string& name);

const Variant& currentVariant();

// The strategy in words (describe in strategy.hpp) after the name of the variant whose kernel set
// it was decided for: "AVX2 map / band walk". For tests and benchmarks.
std::string describeStrategy(const Strategy& strategy);

}  // namespace scaling::detail
