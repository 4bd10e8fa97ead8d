// SPDX-License-Identifier: MIT
#include "scaling/scaling.hpp"

#include "dispatch/variants.hpp"
#include "plan/scale_plan.hpp"
#include "walk/sample_mean.hpp"
#include "walk/stepping.hpp"

namespace scaling {

std::uint8_t averageSamples(std::uint8_t a, std::uint8_t b) {
    return detail::meanOf(a, b);
}

std::int32_t wholeStepOf(std::int32_t sourceLength, std::int32_t targetLength,
                         float midpointFraction) {
    if (sourceLength < 1 || targetLength < 1) {
        return 0;
    }
    const detail::Stepping step = detail::steppingOf(sourceLength, targetLength, midpointFraction);
    return detail::decimates(step) ? static_cast<std::int32_t>(step.intPart) : 0;
}

void scaleLine(std::uint8_t* target, const std::uint8_t* source, std::int32_t sourceLength,
               std::int32_t targetLength, float midpointFraction) {
    detail::currentVariant().scaleLine(target, source, sourceLength, targetLength,
                                       midpointFraction);
}

void scalePlane(std::uint8_t* target, const std::uint8_t* source, std::int32_t sourceWidth,
                std::int32_t sourceHeight, std::int32_t targetWidth, std::int32_t targetHeight,
                float midpointFraction) {
    detail::scalePlaneWith(detail::currentVariant().kernels(), target, source, sourceWidth,
                           sourceHeight, targetWidth, targetHeight, midpointFraction);
}

}  // namespace scaling
