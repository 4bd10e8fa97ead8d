// Small targets, which every variant makes in closed form: from sources far larger than the target
// (as 1 % of a video frame), on both sides of the size limit, and with every kind of fraction,
// against the plain scaler, reading only inside a source flush against an inaccessible page.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "../support/fractions.hpp"
#include "../support/guarded_buffer.hpp"
#include "../support/variant_tests.hpp"
#include "plain.hpp"
#include "variants.hpp"

namespace {

using scaling::detail::Variant;
using testsupport::FencedTarget;
using testsupport::Guard;
using testsupport::GuardedBuffer;
using Samples = std::vector<std::uint8_t>;

void expectPlainBytes(const Variant& v, const GuardedBuffer& source, std::int32_t SW,
                      std::int32_t SH, std::int32_t TW, std::int32_t TH, float fraction) {
    Samples expected(static_cast<std::size_t>(TW) * TH);
    scaling::plain::scalePlane(expected.data(), source.data(), SW, SH, TW, TH, fraction);
    FencedTarget target(expected.size());
    v.scalePlane(target.data(), source.data(), SW, SH, TW, TH, fraction);
    ASSERT_TRUE(target.fencesIntact()) << v.name;
    ASSERT_EQ(Samples(target.data(), target.data() + target.size()), expected)
        << v.name << ": " << SW << "x" << SH << " -> " << TW << "x" << TH << " f=" << fraction;
}

class SmallTargetsOfVariant : public testsupport::VariantTest {};

TEST_P(SmallTargetsOfVariant, MatchPlainFromLargeSourcesAndAroundTheLimit) {
    struct Case {
        std::int32_t sourceWidth, sourceHeight, targetWidth, targetHeight;
    };
    // 1 % of video frames; the widest and largest small targets and the first past each limit;
    // small enlargements, whose last rows and columns repeat.
    const Case cases[] = {{640, 480, 4, 4},     {1280, 720, 12, 7}, {1920, 1080, 20, 10},
                          {1921, 1079, 19, 9},  {700, 300, 64, 16}, {700, 300, 65, 15},
                          {700, 300, 32, 32},   {700, 300, 32, 33}, {300, 1100, 1, 1024},
                          {300, 1100, 1, 1025}, {3, 2, 64, 16},     {2, 3, 5, 200},
                          {64, 16, 64, 16},     {5, 1, 7, 1}};
    std::mt19937 rng(43);
    std::uniform_int_distribution<int> value(0, 255);
    for (const Case& c : cases) {
        for (Guard guard : {Guard::After, Guard::Before}) {
            GuardedBuffer source(static_cast<std::size_t>(c.sourceWidth) * c.sourceHeight, guard);
            for (std::size_t i = 0; i < source.size(); ++i)
                source[i] = static_cast<std::uint8_t>(value(rng));
            for (float fraction : testsupport::kEveryKindOfFraction) {
                expectPlainBytes(variant(), source, c.sourceWidth, c.sourceHeight, c.targetWidth,
                                 c.targetHeight, fraction);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Available, SmallTargetsOfVariant,
                         testing::ValuesIn(testsupport::variantNames(true)),
                         testsupport::variantTestName);

}  // namespace
