// SPDX-License-Identifier: MIT
// Every variant this processor can run against the plain scaler, which defines the output: over
// every small size, widths around the vector widths, random large planes and every kind of
// fraction, with sources flush against inaccessible pages and fenced targets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "dispatch/variants.hpp"
#include "support/fractions.hpp"
#include "support/guarded_buffer.hpp"
#include "support/samples.hpp"
#include "support/scale_checks.hpp"
#include "support/variant_tests.hpp"

namespace {

using scaling::detail::availableVariants;
using scaling::detail::Variant;
using testsupport::fillRandom;
using testsupport::Guard;
using testsupport::GuardedBuffer;
using testsupport::makesPlainLine;
using testsupport::makesPlainPlane;

// The mapped variants: every one but "plain", which defines what they must make.
class MappedVariant : public testsupport::VariantTest {};

// The start is the best unless the build names one (SCALING_VARIANT) this processor can run.
TEST(Variants, TableStartsOnTheStartVariantAndEndsOnPlain) {
    const auto& variants = availableVariants();
    ASSERT_FALSE(variants.empty());
    EXPECT_EQ(variants.back().name, "plain");
    const std::string start = SCALING_START_VARIANT;
    const bool named = std::any_of(variants.begin(), variants.end(),
                                   [&](const Variant& v) { return v.name == start; });
    EXPECT_EQ(scaling::detail::startVariant().name, named ? start : variants.front().name);
    EXPECT_EQ(scaling::detail::currentVariant().name, scaling::detail::startVariant().name);
    EXPECT_FALSE(scaling::detail::useVariant("no such variant"));
    EXPECT_EQ(scaling::detail::currentVariant().name, scaling::detail::startVariant().name);
}

TEST_P(MappedVariant, EveryLinePairUpTo256AgainstGuardedEnds) {
    std::mt19937 rng(11);
    const Variant& v = variant();
    for (std::int32_t S = 1; S <= 256; ++S) {
        GuardedBuffer source(S, S % 2 == 0 ? Guard::After : Guard::Before);
        fillRandom(rng, source.data(), source.size());
        for (std::int32_t T = 1; T <= 256; ++T) {
            ASSERT_TRUE(makesPlainLine(v, source.data(), S, T, 0.5f));
        }
    }
}

// Lines longer than the chunk a line is mapped in, and far reductions beyond the shuffle windows.
TEST_P(MappedVariant, RandomLongLines) {
    std::mt19937 rng(12);
    std::uniform_int_distribution<std::int32_t> length(1, 6000);
    const Variant& v = variant();
    for (int i = 0; i < 300; ++i) {
        const std::int32_t S = length(rng), T = length(rng);
        GuardedBuffer source(S);
        fillRandom(rng, source.data(), source.size());
        ASSERT_TRUE(makesPlainLine(v, source.data(), S, T, 0.5f));
    }
}

TEST_P(MappedVariant, EveryPlaneUpTo16x16) {
    std::mt19937 rng(13);
    const Variant& v = variant();
    for (std::int32_t SW = 1; SW <= 16; ++SW) {
        for (std::int32_t SH = 1; SH <= 16; ++SH) {
            GuardedBuffer source(static_cast<std::size_t>(SW) * SH);
            fillRandom(rng, source.data(), source.size());
            for (std::int32_t TW = 1; TW <= 16; ++TW) {
                for (std::int32_t TH = 1; TH <= 16; ++TH) {
                    ASSERT_TRUE(makesPlainPlane(v, source.data(), SW, SH, TW, TH, 0.5f));
                }
            }
        }
    }
}

// Row tails where a vector block ends, for source and target widths just around 16, 32 and 64.
TEST_P(MappedVariant, WidthsAroundVectorSizes) {
    const std::int32_t widths[] = {15, 16, 17, 31, 32, 33, 63, 64, 65};
    std::mt19937 rng(14);
    const Variant& v = variant();
    for (Guard guard : {Guard::After, Guard::Before}) {
        for (std::int32_t SW : widths) {
            GuardedBuffer source(static_cast<std::size_t>(SW) * 5, guard);
            fillRandom(rng, source.data(), source.size());
            for (std::int32_t TW : widths) {
                for (std::int32_t TH : {1, 3, 5, 8, 13}) {
                    ASSERT_TRUE(makesPlainPlane(v, source.data(), SW, 5, TW, TH, 0.5f));
                }
            }
        }
    }
}

// Exact ratios across, which take no column map: reductions by a whole stride (no column blends;
// strides with a vector form, 2 to 4, and without) and doublings (every odd column blends), over
// widths around the vector widths; rows taken one by one, blended with the row below, and
// doubled; sources flush against an inaccessible page at either end.
TEST_P(MappedVariant, ExactRatiosAcross) {
    const std::int32_t strides[] = {2, 3, 4, 5, 8, 10, 96};
    const std::int32_t widths[] = {1, 2, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 129, 200};
    // Heights past what the closed form for small targets takes.
    const std::pair<std::int32_t, std::int32_t> heights[] = {
        {140, 70}, {73, 70}, {3, 20}, {35, 70}};
    std::vector<std::pair<std::int32_t, std::int32_t>> rowWidths;
    for (std::int32_t TW : widths) {
        for (std::int32_t stride : strides) {
            rowWidths.push_back({stride * TW, TW});
        }
        rowWidths.push_back({TW, 2 * TW});
    }
    std::mt19937 rng(17);
    const Variant& v = variant();
    for (Guard guard : {Guard::After, Guard::Before}) {
        for (const auto& [SW, TW] : rowWidths) {
            for (const auto& [SH, TH] : heights) {
                GuardedBuffer source(static_cast<std::size_t>(SW) * SH, guard);
                fillRandom(rng, source.data(), source.size());
                ASSERT_TRUE(makesPlainPlane(v, source.data(), SW, SH, TW, TH, 0.5f));
            }
        }
    }
}

// Reductions whose pattern repeats within 16 source samples (4 to 3, 3 to 2 and so on), made a
// group of periods at a time: row lengths from a few periods to many, so the row's end falls at
// every place of a group; fractions that move which lanes blend.
TEST_P(MappedVariant, RepeatingPatternsAcross) {
    const std::pair<std::int32_t, std::int32_t> ratios[] = {{4, 3},  {3, 2}, {5, 4}, {16, 15},
                                                            {16, 9}, {7, 2}, {5, 3}, {11, 7}};
    std::mt19937 rng(19);
    const Variant& v = variant();
    for (Guard guard : {Guard::After, Guard::Before}) {
        for (const auto& [sources, outputs] : ratios) {
            for (std::int32_t periods = 1; periods <= 40; ++periods) {
                const std::int32_t SW = sources * periods;
                const std::int32_t TW = outputs * periods;
                GuardedBuffer source(static_cast<std::size_t>(SW) * 40, guard);
                fillRandom(rng, source.data(), source.size());
                for (float fraction : {0.5f, 0.3f, 0.8f}) {
                    ASSERT_TRUE(makesPlainPlane(v, source.data(), SW, 40, TW, 70, fraction));
                    ASSERT_TRUE(makesPlainPlane(v, source.data(), SW, 40, TW, 30, fraction));
                }
            }
        }
    }
}

// Equal widths, the height alone scaled: rows copied and averaged, none resampled; every k-th row
// of an exact reduction.
TEST_P(MappedVariant, HeightOnly) {
    std::mt19937 rng(18);
    const Variant& v = variant();
    for (std::int32_t W : {1, 15, 16, 17, 33, 64, 65, 100, 1920}) {
        for (const auto& [SH, TH] :
             {std::pair{12, 18}, std::pair{9, 31}, std::pair{18, 12}, std::pair{7, 2},
              std::pair{40, 41}, std::pair{18, 9}, std::pair{20, 5}}) {
            GuardedBuffer source(static_cast<std::size_t>(W) * SH);
            fillRandom(rng, source.data(), source.size());
            ASSERT_TRUE(makesPlainPlane(v, source.data(), W, SH, W, TH, 0.5f));
        }
    }
}

TEST_P(MappedVariant, RandomLargePlanes) {
    std::mt19937 rng(15);
    std::uniform_int_distribution<std::int32_t> width(1, 2500), height(1, 60);
    const Variant& v = variant();
    for (int i = 0; i < 40; ++i) {
        const std::int32_t SW = width(rng), SH = height(rng);
        const std::int32_t TW = width(rng), TH = height(rng);
        GuardedBuffer source(static_cast<std::size_t>(SW) * SH);
        fillRandom(rng, source.data(), source.size());
        ASSERT_TRUE(makesPlainPlane(v, source.data(), SW, SH, TW, TH, 0.5f));
    }
}

// Fractions outside the intended 0.5 change where blending starts (or stop it); the plain scaler
// defines what each gives.
TEST_P(MappedVariant, EveryKindOfFraction) {
    const std::int32_t sizes[] = {1, 2, 3, 7, 16, 17, 33, 65};
    std::mt19937 rng(16);
    const Variant& v = variant();
    for (float fraction : testsupport::kEveryKindOfFraction) {
        for (std::int32_t S : sizes) {
            GuardedBuffer line(S);
            fillRandom(rng, line.data(), line.size());
            GuardedBuffer plane(static_cast<std::size_t>(S) * 4);
            fillRandom(rng, plane.data(), plane.size());
            for (std::int32_t T : sizes) {
                ASSERT_TRUE(makesPlainLine(v, line.data(), S, T, fraction));
                for (std::int32_t TH : {1, 3, 4, 9}) {
                    ASSERT_TRUE(makesPlainPlane(v, plane.data(), S, 4, T, TH, fraction));
                }
            }
        }
    }
}

// A build with the plain scaler alone has no other variant, and so no instance of these tests.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(MappedVariant);
INSTANTIATE_TEST_SUITE_P(Available, MappedVariant,
                         testing::ValuesIn(testsupport::variantNames(false)),
                         testsupport::variantTestName);

}  // namespace
