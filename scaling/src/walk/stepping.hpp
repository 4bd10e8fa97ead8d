// SPDX-License-Identifier: MIT
// The integer stepping shared by the line and plane scalers, worked out in 64 bits so that no
// sum or product of 32-bit lengths can overflow.
#pragma once

#include <cmath>
#include <cstdint>
#include "walk/sample_mean.hpp"

namespace scaling::detail {

struct Stepping {
    std::int64_t intPart;    // whole source samples (or rows) per target step
    std::int64_t fractPart;  // remainder added to the error term per step
    std::int64_t midpoint;   // error term from which a step blends with its neighbour
    std::int64_t skip;       // target steps at the end that only repeat the last source sample
    std::int64_t count;      // target steps walked with blending
};

// trunc(targetLength * fraction), kept within 0..targetLength so that any fraction, including
// NaN and the infinities, gives a defined midpoint. NaN compares false and so never blends;
// it is mapped to targetLength, which the error term never reaches.
inline std::int64_t midpointOf(std::int64_t targetLength, float midpointFraction) {
    const double product =
        static_cast<double>(targetLength) * static_cast<double>(midpointFraction);
    if (std::isnan(product) || product >= static_cast<double>(targetLength)) {
        return targetLength;
    }
    if (product <= 0.0) {
        return 0;
    }
    return static_cast<std::int64_t>(product);
}

// The plane sizes every entry accepts; anything else writes nothing and reads nothing.
inline bool sizesValid(std::int64_t sourceWidth, std::int64_t sourceHeight,
                       std::int64_t targetWidth, std::int64_t targetHeight) {
    return sourceWidth >= 1 && sourceHeight >= 1 && targetWidth >= 1 && targetHeight >= 1;
}

// Callers guarantee sourceLength >= 1 and targetLength >= 1.
inline Stepping steppingOf(std::int64_t sourceLength, std::int64_t targetLength,
                           float midpointFraction) {
    Stepping step{};
    step.intPart = sourceLength / targetLength;
    step.fractPart = sourceLength % targetLength;
    step.midpoint = midpointOf(targetLength, midpointFraction);
    step.skip = targetLength < sourceLength ? 0 : targetLength / (2 * sourceLength) + 1;
    step.count = targetLength - step.skip;
    return step;
}

// Where a walk stands: the next target step t, its source position s and error term.
struct Walk {
    std::int64_t t = 0;
    std::int64_t s = 0;
    std::int64_t error = 0;
};

// Whether walked step walk.t (below step.count) blends with the next source position: once the
// error term reaches the midpoint, except with a position past the last (only a fraction below 0.5
// asks for one), which would average the last with itself and so change nothing.
inline bool blends(const Stepping& step, const Walk& walk, std::int64_t sourceLength) {
    return walk.error >= step.midpoint && walk.s + 1 < sourceLength;
}

// Takes the walk past walked step walk.t (below step.count).
inline void advance(const Stepping& step, std::int64_t targetLength, Walk& walk) {
    walk.s += step.intPart;
    walk.error += step.fractPart;
    if (walk.error >= targetLength) {
        walk.error -= targetLength;
        ++walk.s;
    }
    ++walk.t;
}

// The walk across one row without a column map: hands put(t, sample) target samples 0 ..
// targetLength - 1 in order, each the truncated mean of its source sample and, where it blends,
// the next one. For rows no map is made for (the walking kernels, a blend into a row in place).
// Sample: 8 or 16 bits.
template <typename Put, typename Sample>
inline void walkRow(const Stepping& stepping, const Sample* row, std::int64_t sourceLength,
                    std::int64_t targetLength, Put put) {
    // A local copy, kept in registers: the byte stores of put could otherwise alias it.
    const Stepping step = stepping;
    Walk walk;
    for (; walk.t < step.count; advance(step, targetLength, walk)) {
        unsigned sample = row[walk.s];
        if (blends(step, walk, sourceLength)) {
            sample = meanAs<Sample>(sample, row[walk.s + 1]);
        }
        put(walk.t, static_cast<Sample>(sample));
    }
    for (std::int64_t t = step.count; t < targetLength; ++t) {
        put(t, row[walk.s]);
    }
}

// walkRow for pixels of `channels` interleaved samples, lengths in pixels: put(i, sample) for
// every target sample, i = t * channels + c for channel c of pixel t, each channel walked as
// walkRow walks a row of its own.
template <typename Put, typename Sample>
inline void walkPixels(const Stepping& stepping, const Sample* row, std::int64_t sourceLength,
                       std::int64_t targetLength, std::int64_t channels, Put put) {
    if (channels == 1) {
        walkRow(stepping, row, sourceLength, targetLength, put);
        return;
    }
    const Stepping step = stepping;
    Walk walk;
    for (; walk.t < step.count; advance(step, targetLength, walk)) {
        const Sample* pixel = row + walk.s * channels;
        const std::int64_t neighbour = blends(step, walk, sourceLength) ? channels : 0;
        for (std::int64_t c = 0; c < channels; ++c) {
            put(walk.t * channels + c, meanAs<Sample>(pixel[c], pixel[c + neighbour]));
        }
    }
    const Sample* last = row + walk.s * channels;
    for (std::int64_t t = step.count; t < targetLength; ++t) {
        for (std::int64_t c = 0; c < channels; ++c) {
            put(t * channels + c, last[c]);
        }
    }
}

// An exact reduction by intPart: target sample t is source sample t * intPart, and the error
// term, always 0, stays below the midpoint, so nothing blends.
inline bool decimates(const Stepping& step) {
    return step.intPart >= 2 && step.fractPart == 0 && step.midpoint > 0;
}

// An exact doubling whose odd target samples blend and even ones do not (a midpoint above 0 and
// at most sourceLength, as 0.5 gives): target 2i is source i and 2i + 1 the average of source i
// and i + 1, but the last two, which repeat the last source sample.
inline bool doubles(const Stepping& step, std::int64_t sourceLength, std::int64_t targetLength) {
    return targetLength == 2 * sourceLength && step.midpoint > 0 && step.midpoint <= sourceLength;
}

// Equal lengths copy the line (a row across, or the rows down) unless every sample blends (a
// midpoint of 0).
inline bool copiesLine(const Stepping& step, std::int64_t sourceLength, std::int64_t targetLength) {
    return sourceLength == targetLength && (step.midpoint > 0 || step.count == 0);
}

}  // namespace scaling::detail
