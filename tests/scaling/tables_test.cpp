// SPDX-License-Identifier: MIT
// The worked examples of the line and plane scalers, one table each.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "scaling/scaling.hpp"
#include "support/samples.hpp"

namespace {

using testsupport::Samples;

// Halves round down, so 3 and 4 give 3. The pairs near 255 have sums such as 509, which would wrap
// if held in eight bits.
TEST(AverageSamples, TruncatesTheMean) {
    struct Case {
        std::uint8_t a, b, mean;
    };
    const Case cases[] = {{3, 4, 3}, {0, 1, 0}, {255, 254, 254}, {255, 255, 255}, {0, 255, 127}};
    for (const Case& c : cases) {
        EXPECT_EQ(scaling::averageSamples(c.a, c.b), c.mean) << int(c.a) << " " << int(c.b);
        // Swapping the arguments must not change the mean. The casts to int make a failure print
        // numbers, not characters.
        EXPECT_EQ(scaling::averageSamples(c.b, c.a), c.mean) << int(c.b) << " " << int(c.a);
    }
}

struct LineCase {
    Samples source;
    std::int32_t targetLength;
    // Must hold targetLength samples, since the comparison covers size as well as content.
    Samples expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LineCase.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.source.size() << "->" << c.targetLength;
}

class ScaleLineTable : public testing::TestWithParam<LineCase> {};

TEST_P(ScaleLineTable, MatchesWorkedExample) {
    const LineCase& c = GetParam();
    // No expected table holds 0xEE, so a sample left unwritten shows up as a mismatch.
    Samples target(c.targetLength, 0xEE);
    scaling::scaleLine(target.data(), c.source.data(), static_cast<std::int32_t>(c.source.size()),
                       c.targetLength, 0.5f);
    EXPECT_EQ(target, c.expected);
}

// The tables fit this rule: target i starts from source i * S / T, and averages it with the next
// sample when the remainder reaches T / 2 rounded down. For 4 to 5, i = 3 gives 12 / 5 = 2
// remainder 2, so 30 and 40 make 35. The last sample has no neighbour and repeats. With T = 1 the
// threshold is 0, so five samples to one give 5, not 0.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, ScaleLineTable,
    testing::Values(LineCase{{10, 20, 30, 40}, 4, {10, 20, 30, 40}},
                    LineCase{{10, 20, 30, 40}, 8, {10, 15, 20, 25, 30, 35, 40, 40}},
                    LineCase{{10, 20, 30, 40}, 5, {10, 15, 25, 35, 40}},
                    LineCase{{10, 20, 30, 40}, 6, {10, 15, 20, 30, 35, 40}},
                    LineCase{{10, 20, 30}, 7, {10, 15, 15, 20, 25, 30, 30}},
                    LineCase{{200, 100}, 3, {200, 150, 100}},
                    LineCase{{255, 254}, 3, {255, 254, 254}},
                    LineCase{{0, 10, 20, 30, 40, 50, 60, 70}, 4, {0, 20, 40, 60}},
                    LineCase{{0, 10, 20, 30, 40}, 3, {0, 15, 35}},
                    LineCase{{0, 10, 20, 30, 40}, 2, {0, 25}},
                    LineCase{{0, 10, 20, 30, 40}, 1, {5}}, LineCase{{9}, 1, {9}},
                    LineCase{{9}, 4, {9, 9, 9, 9}}));

struct PlaneCase {
    Samples source;
    // Rows lie one after another without padding; source must hold sourceWidth * sourceHeight
    // samples, which nothing here checks.
    std::int32_t sourceWidth, sourceHeight;
    std::int32_t targetWidth, targetHeight;
    Samples expected;
};

void PrintTo(const PlaneCase& c, std::ostream* os) {
    *os << c.sourceWidth << "x" << c.sourceHeight << "->" << c.targetWidth << "x" << c.targetHeight;
}

class ScalePlaneTable : public testing::TestWithParam<PlaneCase> {};

TEST_P(ScalePlaneTable, MatchesWorkedExample) {
    const PlaneCase& c = GetParam();
    Samples target(static_cast<std::size_t>(c.targetWidth) * c.targetHeight, 0xEE);
    scaling::scalePlane(target.data(), c.source.data(), c.sourceWidth, c.sourceHeight,
                        c.targetWidth, c.targetHeight, 0.5f);
    EXPECT_EQ(target, c.expected);
}

// Rows follow the same rule as columns. In 2x2 to 4x4, row 1 averages the widened rows 0 and 2: 50
// and 125 make 87. Row 3 has no source row below and repeats row 2.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, ScalePlaneTable,
    testing::Values(PlaneCase{{0, 100, 200, 50},
                              2,
                              2,
                              4,
                              4,
                              {0, 50, 100, 100, 100, 87, 75, 75, 200, 125, 50, 50, 200, 125, 50,
                               50}},
                    PlaneCase{{0, 100}, 1, 2, 1, 4, {0, 50, 100, 100}},
                    // The second 50 is the blended row reused, not blended again.
                    PlaneCase{{0, 100}, 1, 2, 1, 8, {0, 0, 50, 50, 100, 100, 100, 100}},
                    PlaneCase{{0, 40, 80}, 1, 3, 1, 7, {0, 20, 20, 40, 60, 80, 80}},
                    PlaneCase{{0, 40, 80}, 1, 3, 1, 3, {0, 40, 80}},
                    PlaneCase{{0, 40, 80, 120}, 1, 4, 1, 2, {0, 80}},
                    PlaneCase{{0, 40, 80, 120, 160}, 1, 5, 1, 3, {0, 60, 140}},
                    PlaneCase{{0, 40, 80, 120, 160}, 1, 5, 1, 2, {0, 100}},
                    PlaneCase{{0, 40, 80, 120, 160}, 1, 5, 1, 1, {20}}));

TEST(ScalePlane, OwnSizeComesOutUnchanged) {
    // A side of 1 makes the blend threshold 0, yet the lone sample must come through unblended.
    const std::int32_t sizes[][2] = {{1, 1}, {1, 7}, {7, 1}, {3, 5}, {16, 9}, {33, 17}};
    for (const auto& size : sizes) {
        const std::int32_t w = size[0], h = size[1];
        Samples source(static_cast<std::size_t>(w) * h);
        for (std::size_t i = 0; i < source.size(); ++i) {
            // Steps of 37 modulo 256 keep adjacent samples different, so a stray blend or shift
            // would show.
            source[i] = static_cast<std::uint8_t>(i * 37 + 11);
        }
        Samples target(source.size(), 0);
        scaling::scalePlane(target.data(), source.data(), w, h, w, h, 0.5f);
        EXPECT_EQ(target, source) << w << "x" << h;
    }
}

}  // namespace
