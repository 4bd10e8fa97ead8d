// SPDX-License-Identifier: MIT
// The installed helpers a front end builds on: wholeStepOf, which must say exactly when scaleLine
// picks every k-th sample, and the band cutter, whose bands must cut the rows in order with none
// empty, none missing and none too tall.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "scaling/plan.hpp"
#include "scaling/scaling.hpp"

namespace {

// Whether scaleLine from sourceLength to targetLength gives target sample t = source sample k * t
// for every t, with k = sourceLength / targetLength at least 2 and no remainder. The samples are
// even and distinct, so that a blend (odd) or another position shows.
bool picksEveryKth(std::int32_t sourceLength, std::int32_t targetLength, float fraction) {
    if (sourceLength % targetLength != 0 || sourceLength / targetLength < 2) {
        return false;
    }
    std::vector<std::uint8_t> source(static_cast<std::size_t>(sourceLength));
    for (std::size_t i = 0; i < source.size(); ++i) {
        source[i] = static_cast<std::uint8_t>(2 * i);
    }
    std::vector<std::uint8_t> target(static_cast<std::size_t>(targetLength));
    scaling::scaleLine(target.data(), source.data(), sourceLength, targetLength, fraction);
    const std::int32_t k = sourceLength / targetLength;
    for (std::int32_t t = 0; t < targetLength; ++t) {
        if (target[static_cast<std::size_t>(t)] != source[static_cast<std::size_t>(k * t)]) {
            return false;
        }
    }
    return true;
}

TEST(WholeStep, SaysExactlyWhenEveryKthSampleIsTaken) {
    const float fractions[] = {scaling::kIntendedMidpoint,
                               0.0f,
                               0.25f,
                               0.75f,
                               1.0f,
                               -1.0f,
                               std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity()};
    for (const float fraction : fractions) {
        for (std::int32_t source = 1; source <= 127; ++source) {
            for (std::int32_t target = 1; target <= source; ++target) {
                const std::int32_t k = scaling::wholeStepOf(source, target, fraction);
                ASSERT_EQ(k != 0, picksEveryKth(source, target, fraction))
                    << source << " to " << target << " at " << fraction;
                if (k != 0) {
                    ASSERT_EQ(k, source / target);
                }
            }
        }
    }
    // At the intended midpoint a whole multiple onto one sample blends it with the next.
    EXPECT_EQ(scaling::wholeStepOf(8, 1, scaling::kIntendedMidpoint), 0);
    EXPECT_EQ(scaling::wholeStepOf(8, 2, scaling::kIntendedMidpoint), 4);
    EXPECT_EQ(scaling::wholeStepOf(0, 2, scaling::kIntendedMidpoint), 0);
    EXPECT_EQ(scaling::wholeStepOf(8, -2, scaling::kIntendedMidpoint), 0);
    EXPECT_EQ(scaling::wholeStepOf(INT32_MAX - 1, 2, scaling::kIntendedMidpoint),
              (INT32_MAX - 1) / 2);
}

TEST(TargetBands, CutTheRowsInOrderIntoNearEqualBands) {
    for (const std::int32_t rows : {1, 2, 7, 64, 1000, INT32_MAX}) {
        for (const std::int32_t bands : {1, 2, 3, 7, 8, 100, 5000}) {
            const std::int32_t cut = bands < rows ? bands : rows;
            std::int64_t next = 0;
            std::int32_t lowest = INT32_MAX;
            std::int32_t highest = 0;
            for (std::int32_t i = 0; i < cut; ++i) {
                const scaling::TargetRows band = scaling::targetBand(rows, bands, i);
                ASSERT_EQ(band.first, next) << rows << " rows, " << bands << " bands, band " << i;
                ASSERT_GE(band.count, 1);
                next = std::int64_t{band.first} + band.count;
                lowest = band.count < lowest ? band.count : lowest;
                highest = band.count > highest ? band.count : highest;
            }
            EXPECT_EQ(next, rows) << rows << " rows, " << bands << " bands";
            EXPECT_LE(highest - lowest, 1) << rows << " rows, " << bands << " bands";
            const scaling::TargetRows past = scaling::targetBand(rows, bands, cut);
            EXPECT_EQ(past.count, 0);
        }
    }
    for (const auto& refused : {scaling::targetBand(0, 1, 0), scaling::targetBand(5, 0, 0),
                                scaling::targetBand(5, 2, -1), scaling::targetBand(-5, 2, 0)}) {
        EXPECT_EQ(refused.first, 0);
        EXPECT_EQ(refused.count, 0);
    }
}

TEST(TargetBands, TheFewestBandsOfAtMostSoManyRows) {
    for (const std::int32_t rows : {1, 2, 7, 64, 1000, INT32_MAX}) {
        for (const std::int32_t most : {1, 2, 3, 64, 999, 1000, 1001, INT32_MAX}) {
            const std::int32_t count = scaling::bandCountFor(rows, most);
            ASSERT_GE(count, 1);
            // Cut into that many, no band is taller than `most`; one band fewer could not hold
            // them.
            for (std::int32_t i = 0; i < count && i < 3; ++i) {
                EXPECT_LE(scaling::targetBand(rows, count, i).count, most);
            }
            EXPECT_LE(scaling::targetBand(rows, count, count - 1).count, most);
            EXPECT_GT(std::int64_t{count} * most, std::int64_t{rows} - 1);
            EXPECT_LT(std::int64_t{count - 1} * most, rows);
        }
    }
    EXPECT_EQ(scaling::bandCountFor(0, 4), 0);
    EXPECT_EQ(scaling::bandCountFor(4, 0), 0);
}

}  // namespace
