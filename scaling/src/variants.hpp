// Which implementation the public functions run. Every build holds the plain one; faster ones are
// added where the build and the processor support them. Tests run each of them against the plain
// one; the public functions start on the best.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace scaling::detail {

struct RowKernels;

using LineFn = void (*)(std::uint8_t*, const std::uint8_t*, std::int32_t, std::int32_t, float);
using PlaneFn = void (*)(std::uint8_t*, const std::uint8_t*, std::int32_t, std::int32_t,
                         std::int32_t, std::int32_t, float);

struct Variant {
    std::string name;
    LineFn scaleLine;
    PlaneFn scalePlane;
    const RowKernels* kernels = nullptr;  // the row kernels of a mapped variant; none for plain
};

// The variants this build holds that this processor can run, best first; "plain" is always last.
const std::vector<Variant>& availableVariants();

// Routes the public functions through the named variant. Returns false, changing nothing, when
// no such variant is available here. Meant for tests and benchmarks, not for concurrent use.
bool useVariant(const std::string& name);

const Variant& currentVariant();

}  // namespace scaling::detail
