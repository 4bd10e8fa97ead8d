#include "variants.hpp"

#include <atomic>

#include "mapped_scaler.hpp"
#include "plain.hpp"
#include "plane_rows.hpp"
#include "row_kernels.hpp"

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
    scalePlaneWith(&kernels(), target, source, sourceWidth, sourceHeight, targetWidth, targetHeight,
                   midpointFraction);
}

template <const RowKernels& (*kernels)()>
Variant mappedVariant(const char* name) {
    return {name, &lineWith<kernels>, &planeWith<kernels>, &kernels()};
}

std::vector<Variant> buildVariants() {
    std::vector<Variant> variants;
#if !defined(SCALING_PLAIN_ONLY)
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vbmi")) {
        variants.push_back(mappedVariant<&avx512VbmiKernels>("AVX512VBMI"));
    }
    if (__builtin_cpu_supports("avx2")) {
        variants.push_back(mappedVariant<&avx2Kernels>("AVX2"));
    }
    if (__builtin_cpu_supports("ssse3")) {
        variants.push_back(mappedVariant<&ssse3Kernels>("SSSE3"));
    }
#endif
#if defined(__aarch64__)
    // Advanced SIMD is part of every AArch64 processor.
    variants.push_back(mappedVariant<&neonKernels>("NEON"));
#endif
    variants.push_back(mappedVariant<&scalarKernels>("scalar-map"));
#endif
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

namespace {

// Built while the program starts, when memory is at hand, so that no scaler call is the first to
// need memory for it (scaleLine and the bands of a plan take none).
[[maybe_unused]] const bool tableBuiltAtStart = !availableVariants().empty();

}  // namespace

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
