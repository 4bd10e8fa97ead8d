// A plane made band by band equals the plane made in one call, for every variant, every way of
// cutting it into bands and odd fractions; each band reads only the source rows sourceRowsFor
// names (they sit flush against inaccessible pages) and writes only its own rows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "../support/guarded_buffer.hpp"
#include "plain.hpp"
#include "plane_rows.hpp"
#include "variants.hpp"

namespace {

using scaling::detail::availableVariants;
using scaling::detail::SourceRows;
using scaling::detail::sourceRowsFor;
using testsupport::FencedTarget;
using testsupport::GuardedBuffer;
using Samples = std::vector<std::uint8_t>;

class VariantScope {
  public:
    ~VariantScope() { scaling::detail::useVariant(availableVariants().front().name); }
};

// Makes the plane band by band, each band from a copy of just the rows it may read.
Samples planeInBands(const Samples& source, std::int32_t SW, std::int32_t SH, std::int32_t TW,
                     std::int32_t TH, float fraction, std::int32_t bandRows) {
    Samples out(static_cast<std::size_t>(TW) * TH);
    for (std::int32_t first = 0; first < TH; first += bandRows) {
        const std::int32_t rows = std::min(bandRows, TH - first);
        const SourceRows needed = sourceRowsFor(SH, TH, first, rows);
        EXPECT_GE(needed.first, 0);
        EXPECT_LE(needed.first + needed.count, SH);
        GuardedBuffer rowsAtHand(static_cast<std::size_t>(needed.count) * SW);
        std::memcpy(rowsAtHand.data(), source.data() + static_cast<std::size_t>(needed.first) * SW,
                    rowsAtHand.size());
        FencedTarget band(static_cast<std::size_t>(rows) * TW);
        scaling::detail::scalePlaneRows(band.data(), rowsAtHand.data(), needed.first, SW, SH, TW,
                                        TH, fraction, first, rows);
        EXPECT_TRUE(band.fencesIntact());
        std::memcpy(out.data() + static_cast<std::size_t>(first) * TW, band.data(), band.size());
    }
    return out;
}

TEST(PlaneRows, BandsEqualTheWholePlaneForEveryVariant) {
    VariantScope restore;
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> value(0, 255);
    const float fractions[] = {0.5f, 0.25f, std::numeric_limits<float>::quiet_NaN()};
    for (const auto& variant : availableVariants()) {
        ASSERT_TRUE(scaling::detail::useVariant(variant.name));
        for (std::int32_t SW : {1, 33}) {
            for (std::int32_t SH = 1; SH <= 9; ++SH) {
                Samples source(static_cast<std::size_t>(SW) * SH);
                for (auto& s : source)
                    s = static_cast<std::uint8_t>(value(rng));
                for (std::int32_t TW : {4, 47}) {
                    for (std::int32_t TH = 1; TH <= 19; ++TH) {
                        for (float fraction : fractions) {
                            Samples whole(static_cast<std::size_t>(TW) * TH);
                            scaling::plain::scalePlane(whole.data(), source.data(), SW, SH, TW, TH,
                                                       fraction);
                            for (std::int32_t bandRows : {1, 3, 7}) {
                                ASSERT_EQ(planeInBands(source, SW, SH, TW, TH, fraction, bandRows),
                                          whole)
                                    << variant.name << " " << SW << "x" << SH << " -> " << TW << "x"
                                    << TH << " f=" << fraction << " bands of " << bandRows;
                            }
                        }
                    }
                }
            }
        }
    }
}

// A frame-sized plane cut as the viewer cuts it.
TEST(PlaneRows, LargePlaneInBands) {
    std::mt19937 rng(12);
    std::uniform_int_distribution<int> value(0, 255);
    const std::int32_t SW = 643, SH = 481, TW = 964, TH = 721;
    Samples source(static_cast<std::size_t>(SW) * SH);
    for (auto& s : source)
        s = static_cast<std::uint8_t>(value(rng));
    Samples whole(static_cast<std::size_t>(TW) * TH);
    scaling::plain::scalePlane(whole.data(), source.data(), SW, SH, TW, TH, 0.5f);
    EXPECT_EQ(planeInBands(source, SW, SH, TW, TH, 0.5f, 64), whole);
}

TEST(PlaneRows, RowsOutsideTheTargetWriteNothing) {
    testsupport::NoAccessPage source, target;
    const std::int32_t bad[][2] = {{-1, 1}, {0, 0}, {0, -1}, {3, 2}, {4, 1}, {0, 5}};
    for (const auto& rows : bad) {
        scaling::detail::scalePlaneRows(target.data(), source.data(), 0, 3, 3, 3, 4, 0.5f, rows[0],
                                        rows[1]);
    }
    scaling::detail::scalePlaneRows(target.data(), source.data(), -1, 3, 3, 3, 4, 0.5f, 0, 1);
    scaling::detail::scalePlaneRows(target.data(), source.data(), 3, 3, 3, 3, 4, 0.5f, 0, 1);
}

}  // namespace
