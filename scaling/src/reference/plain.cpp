// SPDX-License-Identifier: MIT
#include "reference/plain.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "scaling/scaling.hpp"
#include "walk/stepping.hpp"

namespace scaling::plain {

namespace {

// One loop for samples of 8 and 16 bits: only the sample type differs.
template <typename Sample>
void scaleLineOf(Sample* target, const Sample* source, std::int32_t sourceLength,
                 std::int32_t targetLength, float midpointFraction) {
    if (target == nullptr || source == nullptr || sourceLength < 1 || targetLength < 1) {
        return;
    }
    const detail::Stepping step = detail::steppingOf(sourceLength, targetLength, midpointFraction);
    // Only a fraction below 0.5 can ask to blend the last sample; it pairs with itself.
    const std::int64_t last = sourceLength - 1;

    std::int64_t error = 0;
    std::int64_t s = 0;
    for (std::int64_t t = 0; t < step.count; ++t) {
        Sample sample = source[s];
        if (error >= step.midpoint) {
            sample = averageSamples(sample, source[std::min(s + 1, last)]);
        }
        *target++ = sample;
        s += step.intPart;
        error += step.fractPart;
        if (error >= targetLength) {
            error -= targetLength;
            ++s;
        }
    }
    for (std::int64_t t = 0; t < step.skip; ++t) {
        *target++ = source[s];
    }
}

template <typename Sample>
void scalePlaneOf(Sample* target, const Sample* source, std::int32_t sourceWidth,
                  std::int32_t sourceHeight, std::int32_t targetWidth, std::int32_t targetHeight,
                  float midpointFraction) {
    if (target == nullptr || source == nullptr || sourceWidth < 1 || sourceHeight < 1 ||
        targetWidth < 1 || targetHeight < 1) {
        return;
    }
    const detail::Stepping step = detail::steppingOf(sourceHeight, targetHeight, midpointFraction);
    const std::int64_t rowStep = step.intPart * sourceWidth;
    const std::int64_t lastRow = static_cast<std::int64_t>(sourceHeight - 1) * sourceWidth;
    const auto width = static_cast<std::size_t>(targetWidth);

    std::unique_ptr<Sample[]> rowA(new (std::nothrow) Sample[width]);
    std::unique_ptr<Sample[]> rowB(new (std::nothrow) Sample[width]);
    if (!rowA || !rowB) {
        return;
    }
    Sample* current = rowA.get();
    Sample* lookAhead = rowB.get();

    // Rows are remembered by their start in the source; -1 is no row.
    constexpr std::int64_t kNoRow = -1;
    std::int64_t prevSource = kNoRow;
    std::int64_t prevAhead = kNoRow;
    std::int64_t error = 0;
    std::int64_t s = 0;

    for (std::int64_t t = 0; t < step.count; ++t) {
        if (s != prevSource) {
            if (s == prevAhead) {
                std::swap(current, lookAhead);
            } else {
                scaleLineOf(current, source + s, sourceWidth, targetWidth, midpointFraction);
            }
            prevSource = s;
        }
        // Only a fraction below 0.5 can ask for the row below the last; it pairs with itself.
        const std::int64_t lower = std::min(s + sourceWidth, lastRow);
        if (error >= step.midpoint && prevAhead != lower) {
            scaleLineOf(lookAhead, source + lower, sourceWidth, targetWidth, midpointFraction);
            for (std::size_t x = 0; x < width; ++x) {
                current[x] = averageSamples(current[x], lookAhead[x]);
            }
            prevAhead = lower;
        }
        std::memcpy(target, current, width * sizeof(Sample));
        target += width;
        s += rowStep;
        error += step.fractPart;
        if (error >= targetHeight) {
            error -= targetHeight;
            s += sourceWidth;
        }
    }
    if (step.skip > 0 && s != prevSource) {
        scaleLineOf(current, source + s, sourceWidth, targetWidth, midpointFraction);
    }
    for (std::int64_t t = 0; t < step.skip; ++t) {
        std::memcpy(target, current, width * sizeof(Sample));
        target += width;
    }
}

}  // namespace

void scaleLine(std::uint8_t* target, const std::uint8_t* source, std::int32_t sourceLength,
               std::int32_t targetLength, float midpointFraction) {
    scaleLineOf(target, source, sourceLength, targetLength, midpointFraction);
}

void scalePlane(std::uint8_t* target, const std::uint8_t* source, std::int32_t sourceWidth,
                std::int32_t sourceHeight, std::int32_t targetWidth, std::int32_t targetHeight,
                float midpointFraction) {
    scalePlaneOf(target, source, sourceWidth, sourceHeight, targetWidth, targetHeight,
                 midpointFraction);
}

void scalePlane(std::uint16_t* target, const std::uint16_t* source, std::int32_t sourceWidth,
                std::int32_t sourceHeight, std::int32_t targetWidth, std::int32_t targetHeight,
                float midpointFraction) {
    scalePlaneOf(target, source, sourceWidth, sourceHeight, targetWidth, targetHeight,
                 midpointFraction);
}

}  // namespace scaling::plain
