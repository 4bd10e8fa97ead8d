// SPDX-License-Identifier: MIT
// The table the image tests of both sample widths run: layouts (padding, rows bottom-up), sizes at
// the vector kernels' edges, and the check of one case: each channel of the target is the plain
// scaler's plane of that channel, and neither image's padding is written.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "guarded_buffer.hpp"
#include "plane_sizes.hpp"
#include "scale_checks.hpp"
#include "scaling/image.hpp"
#include "strided_image.hpp"

namespace testsupport {

struct Layout {
    std::int64_t padding;
    bool bottomUp;
};

// Gap-free, padded by 1, 3, 63 and 4096 samples, and stored bottom-up (with and without padding).
inline const Layout kLayouts[] = {{0, false},    {1, false}, {3, false}, {63, false},
                                  {4096, false}, {0, true},  {5, true}};

// Target widths at the vector kernels' edges (blocks of 16, 32 and 64 samples, which hold a
// different number of pixels for each channel count), each reached by copies, exact and uneven
// reductions and enlargements; heights 1 and 2 among the rest.
inline std::vector<PlaneSizes> sizeCases() {
    const std::int32_t widths[] = {1, 2, 3, 5, 15, 16, 17, 21, 31, 32, 33, 63, 64, 65, 129, 1920};
    const PlaneSizes heights[] = {{0, 1, 0, 1}, {0, 2, 0, 1}, {0, 1, 0, 2}, {0, 2, 0, 2},
                                  {0, 7, 0, 3}, {0, 3, 0, 7}, {0, 8, 0, 4}, {0, 4, 0, 9}};
    std::vector<PlaneSizes> cases;
    int next = 0;
    for (std::int32_t tw : widths) {
        // tw * 5 / 2 + 1: a reduction to between a quarter and a half that is no whole step.
        const std::int32_t sources[] = {tw,     2 * tw,         3 * tw,
                                        4 * tw, tw * 4 / 3 + 1, tw * 5 / 2 + 1,
                                        5 * tw, (tw + 1) / 2,   tw / 3 + 1};
        for (std::int32_t sw : sources) {
            const PlaneSizes& h = heights[next++ % 8];
            cases.push_back({sw, h.sourceHeight, tw, h.targetHeight});
        }
    }
    return cases;
}

// Scales a random source of this layout into a target of that one and checks every channel
// against the plain scaler's plane, and both images' padding.
// Sample: 8 or 16 bits.
template <typename Sample>
testing::AssertionResult scalesAsPlanes(std::mt19937& rng, const PlaneSizes& s,
                                        std::int32_t channels, const Layout& from, const Layout& to,
                                        Guard guard) {
    StridedImageOf<Sample> source(s.sourceWidth, s.sourceHeight, channels, from.padding,
                                  from.bottomUp, guard);
    StridedImageOf<Sample> target(s.targetWidth, s.targetHeight, channels, to.padding, to.bottomUp,
                                  guard == Guard::After ? Guard::Before : Guard::After);
    source.fillPixels(rng);
    scaling::scaleImage(target.target(), source.source(), 0.5f);
    for (std::int32_t c = 0; c < channels; ++c) {
        const std::vector<Sample> expected = plainPlane(
            source.plane(c).data(), s.sourceWidth, s.sourceHeight, s.targetWidth, s.targetHeight);
        const std::vector<Sample> made = target.plane(c);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (made[i] != expected[i]) {
                return testing::AssertionFailure()
                       << "channel " << c << " sample " << i << " is " << int{made[i]}
                       << ", expected " << int{expected[i]};
            }
        }
    }
    if (!target.paddingIntact()) {
        return testing::AssertionFailure() << "wrote the target's padding";
    }
    if (!source.paddingIntact()) {
        return testing::AssertionFailure() << "wrote the source's padding";
    }
    return testing::AssertionSuccess();
}

inline std::string describe(const PlaneSizes& s, std::int32_t channels, const Layout& from,
                            const Layout& to) {
    return std::to_string(s.sourceWidth) + "x" + std::to_string(s.sourceHeight) + " -> " +
           std::to_string(s.targetWidth) + "x" + std::to_string(s.targetHeight) + ", " +
           std::to_string(channels) + " channels, padding " + std::to_string(from.padding) +
           (from.bottomUp ? " bottom-up" : "") + " -> " + std::to_string(to.padding) +
           (to.bottomUp ? " bottom-up" : "");
}

}  // namespace testsupport
