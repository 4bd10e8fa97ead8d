// SPDX-License-Identifier: MIT
// The scalers against the independent closed-form model, over every small size and random large
// ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "scaling/scaling.hpp"
#include "support/closed_form_model.hpp"
#include "support/samples.hpp"
#include "support/scale_checks.hpp"

namespace {

using testsupport::makesModelLine;
using testsupport::makesModelPlane;
using testsupport::randomSamples;
using testsupport::Samples;

// Covers all 65,536 length pairs, so reductions, equal lengths and enlargements all occur,
// including a source or target of a single sample.
TEST(ScaleLineClosedForm, EveryLengthPairUpTo256) {
    std::mt19937 rng(1);
    for (std::int32_t S = 1; S <= 256; ++S) {
        // One random source serves all 256 target lengths; the fixed seed makes the generator's
        // sequence the same on each run.
        const Samples source = randomSamples(rng, S);
        for (std::int32_t T = 1; T <= 256; ++T) {
            ASSERT_TRUE(makesModelLine(source.data(), S, T));
        }
    }
}

TEST(ScaleLineClosedForm, RandomLongLines) {
    std::mt19937 rng(2);
    std::uniform_int_distribution<std::int32_t> length(1, 20000);
    for (int i = 0; i < 200; ++i) {
        // S is drawn before T, and the samples come from the same generator afterwards, so
        // reordering these draws changes every later case.
        const std::int32_t S = length(rng), T = length(rng);
        const Samples source = randomSamples(rng, S);
        ASSERT_TRUE(makesModelLine(source.data(), S, T));
    }
}

// Width and height vary independently, so one axis may shrink while the other grows or stays
// equal.
TEST(ScalePlaneClosedForm, EverySizeUpTo16) {
    std::mt19937 rng(3);
    for (std::int32_t SW = 1; SW <= 16; ++SW) {
        for (std::int32_t SH = 1; SH <= 16; ++SH) {
            // Widening SW before the multiplication makes the product a std::size_t rather than a
            // 32-bit int.
            const Samples source = randomSamples(rng, static_cast<std::size_t>(SW) * SH);
            for (std::int32_t TW = 1; TW <= 16; ++TW) {
                for (std::int32_t TH = 1; TH <= 16; ++TH) {
                    ASSERT_TRUE(makesModelPlane(source.data(), SW, SH, TW, TH));
                }
            }
        }
    }
}

// A plane here has at most 400 x 400 = 160,000 samples.
TEST(ScalePlaneClosedForm, RandomLargerPlanes) {
    std::mt19937 rng(4);
    std::uniform_int_distribution<std::int32_t> side(1, 400);
    for (int i = 0; i < 150; ++i) {
        const std::int32_t SW = side(rng), SH = side(rng), TW = side(rng), TH = side(rng);
        const Samples source = randomSamples(rng, static_cast<std::size_t>(SW) * SH);
        ASSERT_TRUE(makesModelPlane(source.data(), SW, SH, TW, TH));
    }
}

// Rows of an enlargement that share a source row are the same row, and the rows at the bottom
// that only repeat are the last source row resampled, never blended.
TEST(ScalePlaneClosedForm, EnlargementRepeatsRowsAndEndsOnTheLastRowUnblended) {
    std::mt19937 rng(5);
    const std::int32_t SW = 7, SH = 5, TW = 13, TH = 23;
    const Samples source = randomSamples(rng, SW * SH);
    Samples target(TW * TH);
    scaling::scalePlane(target.data(), source.data(), SW, SH, TW, TH, 0.5f);
    // Source row 4, starting at sample 28, is resampled in width alone, so a target row that mixed
    // in row 3 would differ from it.
    const Samples lastRow = testsupport::modelLine(source.data() + (SH - 1) * SW, SW, TW);
    // Integer division gives 23 / 10 + 1 = 3, so the loop checks target rows 20, 21 and 22.
    const std::int32_t repeated = TH / (2 * SH) + 1;
    for (std::int32_t t = TH - repeated; t < TH; ++t) {
        EXPECT_EQ(Samples(target.begin() + t * TW, target.begin() + (t + 1) * TW), lastRow) << t;
    }
}

}  // namespace
