// SPDX-License-Identifier: MIT
#include "scaling/scaling.hpp"

#include "dispatch/variants.hpp"
#include "plan/line_scaler.hpp"
#include "plan/scale_plan.hpp"
#include "scaling/image.hpp"
#include "walk/sample_mean.hpp"
#include "walk/stepping.hpp"

namespace scaling {

std::uint8_t averageSamples(std::uint8_t a, std::uint8_t b) {
    return detail::meanOf(a, b);
}

std::uint16_t averageSamples(std::uint16_t a, std::uint16_t b) {
    return detail::meanAs<std::uint16_t>(a, b);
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

void scaleLine(std::uint16_t* target, const std::uint16_t* source, std::int32_t sourceLength,
               std::int32_t targetLength, float midpointFraction) {
    // Every variant, plain among them, through its kernels' 16-bit set, as its 16-bit planes go.
    detail::scaleLineMapped(detail::currentVariant().kernels(), target, source, sourceLength,
                            targetLength, midpointFraction);
}

void scalePlane(std::uint8_t* target, const std::uint8_t* source, std::int32_t sourceWidth,
                std::int32_t sourceHeight, std::int32_t targetWidth, std::int32_t targetHeight,
                float midpointFraction) {
    detail::scalePlaneWith(detail::currentVariant().kernels(), target, source, sourceWidth,
                           sourceHeight, targetWidth, targetHeight, midpointFraction);
}

void scalePlane(std::uint16_t* target, const std::uint16_t* source, std::int32_t sourceWidth,
                std::int32_t sourceHeight, std::int32_t targetWidth, std::int32_t targetHeight,
                float midpointFraction) {
    // A gap-free image of one channel; its checks are the plane's.
    const std::ptrdiff_t rowBytes = std::ptrdiff_t{sourceWidth} * 2;
    const std::ptrdiff_t targetRowBytes = std::ptrdiff_t{targetWidth} * 2;
    scaleImage(TargetImage16{target, targetWidth, targetHeight, 1, targetRowBytes},
               SourceImage16{source, sourceWidth, sourceHeight, 1, rowBytes}, midpointFraction);
}

}  // namespace scaling
