// SPDX-License-Identifier: MIT
// Lines, planes and images of 16-bit samples, in every variant: hand-worked values above 255
// (which no 8-bit path can make), the plain scaler against the closed-form model, lines against
// the plain scaler's one-row plane, each channel of every variant's image the plain scaler's
// 16-bit plane of that channel over the image tests' table (layouts, guard pages, padding never
// read nor written), bands on threads equal to the whole image, and what planes and plans refuse
// at this width (the images' refusals: image_test.cpp).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "scaling/image.hpp"
#include "scaling/plan.hpp"
#include "scaling/scaling.hpp"
#include "support/closed_form_model.hpp"
#include "support/guarded_buffer.hpp"
#include "support/image_cases.hpp"
#include "support/plane_sizes.hpp"
#include "support/samples.hpp"
#include "support/scale_checks.hpp"
#include "support/strided_image.hpp"
#include "support/variant_tests.hpp"

namespace {

using testsupport::describe;
using testsupport::Guard;
using testsupport::kLayouts;
using testsupport::plainPlane;
using testsupport::PlaneSizes;
using testsupport::Samples16;
using testsupport::StridedImage16;

// A 2 x 2 plane to 3 x 3, worked by hand: across, 2 -> 3 takes sample 0, the mean of 0 and 1, and
// repeats sample 1; down the same with the rows. Every value but the corners needs 16 bits.
const Samples16 kSource2x2 = {256, 513, 40000, 60001};
const Samples16 kTarget3x3 = {256,   384,   513,    // row 0
                              20128, 25192, 30257,  // (row 0 + row 2) >> 1, sample by sample
                              40000, 50000, 60001};

// 3 -> 2 across: sample 0, then the mean of samples 1 and 2 (its error term 1 reaches the
// midpoint 1).
const Samples16 kSource3x1 = {1000, 3001, 65535};
const Samples16 kTarget2x1 = {1000, 34268};

TEST(Samples16, AverageIsTheTruncatedMeanOfTheWholeValues) {
    struct Case {
        std::uint16_t a, b, mean;
    };
    // An 8-bit mean of either byte alone gives none of these.
    const Case cases[] = {{65535, 65535, 65535}, {65535, 65534, 65534}, {256, 0, 128},
                          {1000, 301, 650},      {0, 65535, 32767},     {255, 257, 256}};
    for (const Case& c : cases) {
        EXPECT_EQ(scaling::averageSamples(c.a, c.b), c.mean) << c.a << " " << c.b;
        EXPECT_EQ(scaling::averageSamples(c.b, c.a), c.mean) << c.b << " " << c.a;
    }
}

TEST(Samples16, PlainAndModelMakeTheHandWorkedPlanes) {
    EXPECT_EQ(plainPlane(kSource2x2.data(), 2, 2, 3, 3), kTarget3x3);
    EXPECT_EQ(testsupport::modelPlane(kSource2x2.data(), 2, 2, 3, 3), kTarget3x3);
    EXPECT_EQ(plainPlane(kSource3x1.data(), 3, 1, 2, 1), kTarget2x1);
    EXPECT_EQ(testsupport::modelPlane(kSource3x1.data(), 3, 1, 2, 1), kTarget2x1);
}

// The reference itself against the independent model, over the table's sizes and odd fractions.
TEST(Samples16, PlainScalerIsTheClosedFormModel) {
    std::mt19937 rng(16);
    for (float fraction : {0.5f, 0.0f, 0.25f, 1.0f}) {
        for (const PlaneSizes& s : testsupport::sizeCases()) {
            Samples16 source(s.sourceSamples());
            testsupport::fillRandom(rng, source.data(), source.size());
            ASSERT_EQ(plainPlane(source.data(), s.sourceWidth, s.sourceHeight, s.targetWidth,
                                 s.targetHeight, fraction),
                      testsupport::modelPlane(source.data(), s.sourceWidth, s.sourceHeight,
                                              s.targetWidth, s.targetHeight, fraction))
                << s << " f=" << fraction;
        }
    }
}

class Image16OfVariant : public testsupport::VariantTest {};

TEST_P(Image16OfVariant, MakesTheHandWorkedPlanes) {
    testsupport::FencedTarget target(kTarget3x3.size() * 2);
    auto* samples = reinterpret_cast<std::uint16_t*>(target.data());
    scaling::scalePlane(samples, kSource2x2.data(), 2, 2, 3, 3, 0.5f);
    EXPECT_EQ(Samples16(samples, samples + kTarget3x3.size()), kTarget3x3);
    EXPECT_TRUE(target.fencesIntact());
    // The same values as channel 1 of a 2-channel image, padded; channel 0 holds others.
    StridedImage16 source(2, 2, 2, 1, false, Guard::After);
    StridedImage16 made(3, 3, 2, 3, true, Guard::Before);
    for (std::int32_t i = 0; i < 4; ++i) {
        source.at(i % 2, i / 2, 0) = static_cast<std::uint16_t>(65535 - i);
        source.at(i % 2, i / 2, 1) = kSource2x2[static_cast<std::size_t>(i)];
    }
    scaling::scaleImage(made.target(), source.source(), 0.5f);
    EXPECT_EQ(made.plane(1), kTarget3x3);
    EXPECT_EQ(made.plane(0), plainPlane(source.plane(0).data(), 2, 2, 3, 3));
    EXPECT_TRUE(made.paddingIntact());
}

// A line of 16-bit samples, from a source flush against an inaccessible page into a fenced target
// prefilled with the complement of what is expected: equal to the plain scaler's one-row plane.
testing::AssertionResult lineIsThePlainRow(const std::uint16_t* source, std::int32_t S,
                                           std::int32_t T, float fraction) {
    const Samples16 expected = plainPlane(source, S, 1, T, 1, fraction);
    testsupport::FencedTarget target(expected.size() * 2);
    auto* samples = reinterpret_cast<std::uint16_t*>(target.data());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        samples[i] = static_cast<std::uint16_t>(~expected[i]);
    }
    scaling::scaleLine(samples, source, S, T, fraction);
    if (!target.fencesIntact()) {
        return testing::AssertionFailure() << S << " -> " << T << ": wrote outside the target";
    }
    if (Samples16(samples, samples + expected.size()) != expected) {
        return testing::AssertionFailure() << S << " -> " << T << " f=" << fraction;
    }
    return testing::AssertionSuccess();
}

TEST_P(Image16OfVariant, LinesAreThePlainOneRowPlane) {
    std::uint16_t target[2] = {};
    scaling::scaleLine(target, kSource3x1.data(), 3, 2, 0.5f);
    EXPECT_EQ(Samples16(target, target + 2), kTarget2x1);
    std::mt19937 rng(61);
    // Every pair of lengths up to 64.
    for (std::int32_t S = 1; S <= 64; ++S) {
        testsupport::GuardedBuffer buffer(std::size_t(S) * 2,
                                          S % 2 == 0 ? Guard::After : Guard::Before);
        auto* source = reinterpret_cast<std::uint16_t*>(buffer.data());
        testsupport::fillRandom(rng, source, std::size_t(S));
        for (std::int32_t T = 1; T <= 64; ++T) {
            ASSERT_TRUE(lineIsThePlainRow(source, S, T, 0.5f));
        }
    }
    // Lines past the 512 samples a line is mapped in at a time, each form across (copy, doubling,
    // whole reductions, reductions past what a vector's windows span), and odd fractions.
    const PlaneSizes lines[] = {{1000, 1, 1537, 1}, {1537, 1, 1000, 1}, {513, 1, 1026, 1},
                                {1026, 1, 513, 1},  {3000, 1, 1000, 1}, {600, 1, 600, 1},
                                {4096, 1, 7, 1},    {7, 1, 4096, 1},    {9000, 1, 1100, 1}};
    for (const PlaneSizes& l : lines) {
        testsupport::GuardedBuffer buffer(std::size_t(l.sourceWidth) * 2);
        auto* source = reinterpret_cast<std::uint16_t*>(buffer.data());
        testsupport::fillRandom(rng, source, std::size_t(l.sourceWidth));
        for (float fraction : {0.5f, 0.0f, 0.25f, 1.0f, -1.0f}) {
            ASSERT_TRUE(lineIsThePlainRow(source, l.sourceWidth, l.targetWidth, fraction));
        }
    }
    // Refused: writes nothing, reads nothing.
    testsupport::NoAccessPage noAccess;
    const auto* page = reinterpret_cast<const std::uint16_t*>(noAccess.data());
    std::uint16_t untouched[4] = {7, 7, 7, 7};
    scaling::scaleLine(untouched, page, 0, 4, 0.5f);
    scaling::scaleLine(untouched, page, 4, -1, 0.5f);
    scaling::scaleLine(untouched, nullptr, 4, 4, 0.5f);
    scaling::scaleLine(nullptr, page, 4, 4, 0.5f);
    EXPECT_EQ(Samples16(untouched, untouched + 4), Samples16(4, 7));
}

// The image tests' table at 16 bits: every size, channel count and layout, guards before and
// after, each channel against the plain scaler's 16-bit plane.
TEST_P(Image16OfVariant, EachChannelIsThePlainPlaneOfThatChannel) {
    std::mt19937 rng(29);
    const std::vector<PlaneSizes> cases = testsupport::sizeCases();
    int next = 0;
    for (std::int32_t channels = 1; channels <= scaling::kMaxChannels; ++channels) {
        for (const PlaneSizes& s : cases) {
            // Each size with two pairs of layouts, in turn, so the table stays small.
            for (int k = 0; k < 2; ++k) {
                const std::size_t l = static_cast<std::size_t>(next) % std::size(kLayouts);
                const testsupport::Layout& from = kLayouts[l];
                const testsupport::Layout& to = kLayouts[(l + 3) % std::size(kLayouts)];
                const Guard guard = next++ % 2 == 0 ? Guard::After : Guard::Before;
                ASSERT_TRUE(
                    testsupport::scalesAsPlanes<std::uint16_t>(rng, s, channels, from, to, guard))
                    << describe(s, channels, from, to);
            }
        }
    }
}

// Bands cut at random, each made on a thread of its own from just the source rows it names, equal
// the whole image; and a plane's bands (scalePlaneRows) the whole plane.
TEST_P(Image16OfVariant, BandsOnThreadsEqualTheWholeImage) {
    std::mt19937 rng(6);
    for (const PlaneSizes& s : {PlaneSizes{640, 48, 960, 72}, PlaneSizes{641, 97, 211, 31},
                                PlaneSizes{96, 30, 96, 45}, PlaneSizes{300, 40, 100, 20}}) {
        for (std::int32_t channels : {1, 2, 3, 4}) {
            StridedImage16 source(s.sourceWidth, s.sourceHeight, channels, 7, false, Guard::After);
            source.fillPixels(rng);
            StridedImage16 whole(s.targetWidth, s.targetHeight, channels, 0, false, Guard::After);
            scaling::scaleImage(whole.target(), source.source(), 0.5f);

            scaling::ScalePlan* plan = scaling::makeImagePlan(
                s.sourceWidth, s.sourceHeight, s.targetWidth, s.targetHeight, channels, 0.5f, 2);
            ASSERT_NE(plan, nullptr);
            StridedImage16 banded(s.targetWidth, s.targetHeight, channels, 9, true, Guard::Before);
            std::vector<std::int32_t> cuts{0};
            while (cuts.back() < s.targetHeight) {
                cuts.push_back(std::min(s.targetHeight, cuts.back() + 1 + int(rng() % 9)));
            }
            std::vector<std::thread> threads;
            for (std::size_t b = 0; b + 1 < cuts.size(); ++b) {
                threads.emplace_back([&, first = cuts[b], rows = cuts[b + 1] - cuts[b]] {
                    const scaling::SourceRows needed = scaling::sourceRowsFor(plan, first, rows);
                    StridedImage16 held(s.sourceWidth, needed.count, channels, 1, false,
                                        first % 2 == 0 ? Guard::After : Guard::Before);
                    for (std::int32_t y = 0; y < needed.count; ++y) {
                        std::memcpy(held.row(y), source.row(needed.first + y),
                                    static_cast<std::size_t>(held.rowBytes()));
                    }
                    scaling::TargetImage16 band = banded.target();
                    band.data = banded.row(first);
                    band.height = rows;
                    scaling::scaleImageRows(plan, band, held.source(), needed.first, first);
                });
            }
            for (std::thread& t : threads) {
                t.join();
            }
            for (std::int32_t c = 0; c < channels; ++c) {
                EXPECT_EQ(banded.plane(c), whole.plane(c)) << channels << " channels, " << s;
            }
            EXPECT_TRUE(banded.paddingIntact());
            if (channels == 1) {
                // The gap-free plane, in two bands.
                const Samples16 plane = source.plane(0);
                Samples16 rowsMade(s.targetSamples(), 0);
                const std::int32_t half = s.targetHeight / 2;
                scaling::scalePlaneRows(plan, rowsMade.data(), plane.data(), 0, 0, half);
                scaling::scalePlaneRows(plan, rowsMade.data() + std::size_t(half) * s.targetWidth,
                                        plane.data(), 0, half, s.targetHeight - half);
                EXPECT_EQ(rowsMade, whole.plane(0)) << s;
            }
            scaling::releaseScalePlan(plan);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, Image16OfVariant,
                         testing::ValuesIn(testsupport::variantNames(true)),
                         testsupport::variantTestName);

// What only the 16-bit planes and plans refuse (the images' refusals are image_test's table, at
// both widths): each writes nothing and reads nothing.
TEST(Image16Arguments, PlanesAndPlansRefuseWhatTheyCannotTake) {
    testsupport::NoAccessPage noAccess;
    const auto* page = reinterpret_cast<const std::uint16_t*>(noAccess.data());
    std::vector<std::uint16_t> samples(2048, 0xA5A5);
    const std::vector<std::uint16_t> before = samples;
    scaling::scalePlane(samples.data(), page, 0, 4, 8, 4, 0.5f);
    scaling::scalePlane(samples.data(), nullptr, 8, 4, 8, 4, 0.5f);
    EXPECT_EQ(samples, before);
    EXPECT_EQ(scaling::makeImagePlan(10, 10, 5, 5, 1, 0.5f, 0), nullptr);
    EXPECT_EQ(scaling::makeImagePlan(10, 10, 5, 5, 1, 0.5f, 3), nullptr);
}

// A plan is for one sample width: the bands of the other write nothing.
TEST(Image16Arguments, BandsRefuseAPlanOfTheOtherWidth) {
    scaling::ScalePlan* narrow = scaling::makeImagePlan(10, 10, 5, 5, 1, 0.5f);
    scaling::ScalePlan* wide = scaling::makeImagePlan(10, 10, 5, 5, 1, 0.5f, 2);
    ASSERT_NE(narrow, nullptr);
    ASSERT_NE(wide, nullptr);
    std::vector<std::uint16_t> source16(100, 1000);
    std::vector<std::uint16_t> target16(25, 0xA5A5);
    std::vector<std::uint8_t> source8(100, 10);
    std::vector<std::uint8_t> target8(25, 0xA5);
    scaling::scaleImageRows(narrow, scaling::TargetImage16{target16.data(), 5, 5, 1, 10},
                            scaling::SourceImage16{source16.data(), 10, 10, 1, 20}, 0, 0);
    scaling::scalePlaneRows(narrow, target16.data(), source16.data(), 0, 0, 5);
    scaling::scaleImageRows(wide, scaling::TargetImage{target8.data(), 5, 5, 1, 5},
                            scaling::SourceImage{source8.data(), 10, 10, 1, 10}, 0, 0);
    scaling::scalePlaneRows(wide, target8.data(), source8.data(), 0, 0, 5);
    EXPECT_EQ(target16, std::vector<std::uint16_t>(25, 0xA5A5));
    EXPECT_EQ(target8, std::vector<std::uint8_t>(25, 0xA5));
    // Each with its own width makes its rows.
    scaling::scalePlaneRows(wide, target16.data(), source16.data(), 0, 0, 5);
    EXPECT_EQ(target16, std::vector<std::uint16_t>(25, 1000));
    scaling::releaseScalePlan(narrow);
    scaling::releaseScalePlan(wide);
}

}  // namespace
