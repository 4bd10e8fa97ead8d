// SPDX-License-Identifier: MIT
// A plane made band by band through a plan equals the plane made in one call, for every variant,
// every way of cutting it into bands and odd fractions; each band reads only the source rows
// sourceRowsFor names (they sit flush against inaccessible pages) and writes only its own rows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "scaling/plan.hpp"
#include "support/guarded_buffer.hpp"
#include "support/samples.hpp"
#include "support/scale_checks.hpp"
#include "support/variant_tests.hpp"

namespace {

using scaling::SourceRows;
using scaling::sourceRowsFor;
using testsupport::FencedTarget;
using testsupport::GuardedBuffer;
using testsupport::plainPlane;
using testsupport::randomSamples;
using testsupport::Samples;

// Makes the plane band by band, each band from a copy of just the rows it may read.
Samples planeInBands(const Samples& source, std::int32_t SW, std::int32_t SH, std::int32_t TW,
                     std::int32_t TH, float fraction, std::int32_t bandRows) {
    Samples out(static_cast<std::size_t>(TW) * TH);
    scaling::ScalePlan* plan = scaling::makeScalePlan(SW, SH, TW, TH, fraction);
    EXPECT_NE(plan, nullptr);
    for (std::int32_t first = 0; first < TH; first += bandRows) {
        const std::int32_t rows = std::min(bandRows, TH - first);
        const SourceRows needed = sourceRowsFor(plan, first, rows);
        EXPECT_GE(needed.first, 0);
        EXPECT_LE(needed.first + needed.count, SH);
        // Rows read before the first named or past the last fault, alternately.
        GuardedBuffer rowsAtHand(
            static_cast<std::size_t>(needed.count) * SW,
            first / bandRows % 2 == 0 ? testsupport::Guard::After : testsupport::Guard::Before);
        std::memcpy(rowsAtHand.data(), source.data() + static_cast<std::size_t>(needed.first) * SW,
                    rowsAtHand.size());
        FencedTarget band(static_cast<std::size_t>(rows) * TW);
        scaling::scalePlaneRows(plan, band.data(), rowsAtHand.data(), needed.first, first, rows);
        EXPECT_TRUE(band.fencesIntact());
        std::memcpy(out.data() + static_cast<std::size_t>(first) * TW, band.data(), band.size());
    }
    scaling::releaseScalePlan(plan);
    return out;
}

class PlaneRowsOfVariant : public testsupport::VariantTest {};

TEST_P(PlaneRowsOfVariant, BandsEqualTheWholePlane) {
    std::mt19937 rng(11);
    const float fractions[] = {0.5f, 0.25f, std::numeric_limits<float>::quiet_NaN()};
    for (std::int32_t SW : {1, 33, 97}) {
        for (std::int32_t SH = 1; SH <= 9; ++SH) {
            const Samples source = randomSamples(rng, static_cast<std::size_t>(SW) * SH);
            // 66 doubles 33: with TH = 2 SH the doubling form both across and down.
            for (std::int32_t TW : {4, 47, 66, 150}) {
                for (std::int32_t TH = 1; TH <= 19; ++TH) {
                    for (float fraction : fractions) {
                        const Samples whole = plainPlane(source.data(), SW, SH, TW, TH, fraction);
                        for (std::int32_t bandRows : {1, 3, 7}) {
                            ASSERT_EQ(planeInBands(source, SW, SH, TW, TH, fraction, bandRows),
                                      whole)
                                << variant().name << " " << SW << "x" << SH << " -> " << TW << "x"
                                << TH << " f=" << fraction << " bands of " << bandRows;
                        }
                    }
                }
            }
        }
    }
}

// Equal widths, the height alone scaled: bands that start on a blended row or end inside a pair,
// and bands of the rows at the bottom of an enlargement that only repeat the last row.
TEST_P(PlaneRowsOfVariant, HeightOnlyBandsEqualTheWholePlane) {
    std::mt19937 rng(13);
    const std::pair<std::int32_t, std::int32_t> heights[] = {{9, 19}, {19, 9}, {6, 12},
                                                             {8, 6},  {5, 23}, {12, 4}};
    for (const std::int32_t W : {1, 64, 100}) {
        for (const auto& [SH, TH] : heights) {
            const Samples source = randomSamples(rng, static_cast<std::size_t>(W) * SH);
            for (const float fraction : {0.5f, 0.25f, 0.75f}) {
                const Samples whole = plainPlane(source.data(), W, SH, W, TH, fraction);
                for (const std::int32_t bandRows : {1, 2, 3, 7}) {
                    ASSERT_EQ(planeInBands(source, W, SH, W, TH, fraction, bandRows), whole)
                        << variant().name << " " << W << "x" << SH << " -> " << W << "x" << TH
                        << " f=" << fraction << " bands of " << bandRows;
                }
            }
        }
    }
}

// A frame-sized plane cut as the viewer cuts it.
TEST(PlaneRows, LargePlaneInBands) {
    std::mt19937 rng(12);
    const std::int32_t SW = 643, SH = 481, TW = 964, TH = 721;
    const Samples source = randomSamples(rng, static_cast<std::size_t>(SW) * SH);
    EXPECT_EQ(planeInBands(source, SW, SH, TW, TH, 0.5f, 64),
              plainPlane(source.data(), SW, SH, TW, TH));
}

// Refused arguments touch neither buffer: both are pages that fault on any access.
TEST(PlaneRows, RefusedArgumentsTouchNothing) {
    testsupport::NoAccessPage source, target;
    EXPECT_EQ(scaling::makeScalePlan(0, 3, 3, 4, 0.5f), nullptr);
    EXPECT_EQ(scaling::makeScalePlan(3, 3, 3, -1, 0.5f), nullptr);
    scaling::ScalePlan* plan = scaling::makeScalePlan(3, 3, 3, 4, 0.5f);
    ASSERT_NE(plan, nullptr);
    const std::int32_t bad[][2] = {{-1, 1}, {0, 0}, {0, -1}, {3, 2}, {4, 1}, {0, 5}};
    for (const auto& rows : bad) {
        const SourceRows none = sourceRowsFor(plan, rows[0], rows[1]);
        EXPECT_EQ(none.first, 0);
        EXPECT_EQ(none.count, 0);
        scaling::scalePlaneRows(plan, target.data(), source.data(), 0, rows[0], rows[1]);
    }
    // The band of rows 2..3 starts at source row 1: a source from row 2 on lacks it.
    ASSERT_EQ(sourceRowsFor(plan, 2, 2).first, 1);
    scaling::scalePlaneRows(plan, target.data(), source.data(), 2, 2, 2);
    scaling::scalePlaneRows(plan, target.data(), source.data(), -1, 0, 1);
    scaling::scalePlaneRows(nullptr, target.data(), source.data(), 0, 0, 1);
    scaling::scalePlaneRows(plan, nullptr, source.data(), 0, 0, 1);
    scaling::scalePlaneRows(plan, target.data(), nullptr, 0, 0, 1);
    EXPECT_EQ(sourceRowsFor(nullptr, 0, 1).count, 0);
    scaling::releaseScalePlan(plan);
    scaling::releaseScalePlan(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Available, PlaneRowsOfVariant,
                         testing::ValuesIn(testsupport::variantNames(true)),
                         testsupport::variantTestName);

}  // namespace
