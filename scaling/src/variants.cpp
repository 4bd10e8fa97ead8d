#include "variants.hpp"

#include <atomic>

#include "plain.hpp"

namespace scaling::detail {

namespace {

std::vector<Variant> buildVariants() {
    std::vector<Variant> variants;
    variants.push_back({"plain", &plain::scaleLine, &plain::scalePlane});
    return variants;
}

std::atomic<const Variant*>& selected() {
    static std::atomic<const Variant*> variant{&availableVariants().front()};
    return variant;
}

}  // namespace

const std::vector<Variant>& availableVariants() {
    static const std::vector<Variant> variants = buildVariants();
    return variants;
}

bool useVariant(const std::string& name) {
    for (const Variant& v : availableVariants()) {
        if (v.name == name) {
            selected().store(&v, std::memory_order_relaxed);
            return true;
        }
    }
    return false;
}

const Variant& currentVariant() {
    return *selected().load(std::memory_order_relaxed);
}

}  // namespace scaling::detail
