// SPDX-License-Identifier: MIT
#include "dispatch/variants.hpp"

#include <atomic>
#include <cstdio>

#include "dispatch/variant_table.hpp"
#include "plan/strategy.hpp"

namespace scaling::detail {

namespace {

// The variant the build names to start on (the CMake cache variable SCALING_VARIANT); empty for
// the best.
constexpr const char* kStartVariant = SCALING_START_VARIANT;

std::vector<Variant> buildVariants() {
    const unsigned features = processorFeatures();
    const VariantRows table = variantTable();
    std::vector<Variant> variants;
    for (std::size_t i = 0; i < table.count; ++i) {
        if ((table.rows[i].features & ~features) == 0) {
            variants.push_back(table.rows[i]);
        }
    }
    return variants;
}

const Variant* findVariant(std::string_view name) {
    for (const Variant& v : availableVariants()) {
        if (v.name == name) {
            return &v;
        }
    }
    return nullptr;
}

const Variant& chooseStart() {
    const Variant& best = availableVariants().front();
    if (kStartVariant[0] == '\0') {
        return best;
    }
    if (const Variant* named = findVariant(kStartVariant)) {
        return *named;
    }
    // The build's choice is a name CMake knows, so only the processor can lack it.
    std::fprintf(stderr,
                 "scaling: this build starts on the %s variant, but this processor lacks the "
                 "instructions it needs; starting on %.*s\n",
                 kStartVariant, static_cast<int>(best.name.size()), best.name.data());
    return best;
}

std::atomic<const Variant*>& selected() {
    static std::atomic<const Variant*> variant{&startVariant()};
    return variant;
}

}  // namespace

unsigned processorFeatures() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    unsigned features = 0;
    features |= __builtin_cpu_supports("ssse3") ? kSsse3 : 0u;
    features |= __builtin_cpu_supports("avx2") ? kAvx2 : 0u;
    features |= __builtin_cpu_supports("avx512f") ? kAvx512f : 0u;
    features |= __builtin_cpu_supports("avx512bw") ? kAvx512bw : 0u;
    features |= __builtin_cpu_supports("avx512vbmi") ? kAvx512vbmi : 0u;
    return features;
#else
    return 0;
#endif
}

const std::vector<Variant>& availableVariants() {
    static const std::vector<Variant> variants = buildVariants();
    return variants;
}

const Variant& startVariant() {
    static const Variant& start = chooseStart();
    return start;
}

namespace {

// Built, and the start variant chosen, while the program starts, when memory is at hand, so that
// no scaler call is the first to need memory for it (scaleLine and the bands of a plan take none).
[[maybe_unused]] const bool tableBuiltAtStart = !currentVariant().name.empty();

}  // namespace

bool useVariant(const std::string& name) {
    if (const Variant* v = findVariant(name)) {
        selected().store(v, std::memory_order_relaxed);
        return true;
    }
    return false;
}

const Variant& currentVariant() {
    return *selected().load(std::memory_order_relaxed);
}

std::string describeStrategy(const Strategy& strategy) {
    const VariantRows table = variantTable();
    for (std::size_t i = 0; i < table.count; ++i) {
        if (&table.rows[i].kernels() == &strategy.kernels()) {
            return describe(strategy, table.rows[i].name);
        }
    }
    return describe(strategy, "?");
}

}  // namespace scaling::detail
