// SPDX-License-Identifier: MIT
// Small targets, which every variant makes in closed form: from sources far larger than the target
// (as 1 % of a video frame), on both sides of the size limit, and with every kind of fraction,
// against the independent closed-form model (so the plain scaler is checked too), reading only
// inside a source flush against an inaccessible page. Images of four channels, which take a
// closed form of their own, against the plain scaler's plane of each channel.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "scaling/image.hpp"
#include "support/closed_form_model.hpp"
#include "support/fractions.hpp"
#include "support/guarded_buffer.hpp"
#include "support/plane_sizes.hpp"
#include "support/samples.hpp"
#include "support/scale_checks.hpp"
#include "support/strided_image.hpp"
#include "support/variant_tests.hpp"

namespace {

using testsupport::Guard;
using testsupport::GuardedBuffer;

class SmallTargetsOfVariant : public testsupport::VariantTest {};

TEST_P(SmallTargetsOfVariant, MatchTheModelFromLargeSourcesAndAroundTheLimit) {
    // 1 % of video frames; the widest and largest small targets and the first past each limit;
    // small enlargements, whose last rows and columns repeat; a source of one column, which has no
    // pair of samples to read; a width of seven past a group of eight; exact halvings of widths
    // that end on a group of sixteen, of eight and off both, with rows that blend, rows that do
    // not and rows reduced by a whole step too.
    const testsupport::PlaneSizes cases[] = {
        {640, 480, 4, 4},     {1280, 720, 12, 7},   {1920, 1080, 20, 10}, {1921, 1079, 19, 9},
        {700, 300, 64, 16},   {700, 300, 65, 15},   {700, 300, 32, 32},   {700, 300, 32, 33},
        {300, 1100, 1, 1024}, {300, 1100, 1, 1025}, {3, 2, 64, 16},       {2, 3, 5, 200},
        {64, 16, 64, 16},     {5, 1, 7, 1},         {1, 5, 3, 7},         {1500, 800, 15, 8},
        {64, 64, 32, 32},     {128, 16, 64, 16},    {48, 9, 24, 4},       {62, 33, 31, 16},
        {14, 3, 7, 2},        {2, 1, 1, 1},         {32, 9, 16, 3}};
    std::mt19937 rng(43);
    for (const testsupport::PlaneSizes& c : cases) {
        for (Guard guard : {Guard::After, Guard::Before}) {
            GuardedBuffer source(c.sourceSamples(), guard);
            testsupport::fillRandom(rng, source.data(), source.size());
            for (float fraction : testsupport::kEveryKindOfFraction) {
                const testsupport::Samples expected =
                    testsupport::modelPlane(source.data(), c.sourceWidth, c.sourceHeight,
                                            c.targetWidth, c.targetHeight, fraction);
                ASSERT_TRUE(testsupport::planeMakes(variant().scalePlane, expected, source.data(),
                                                    c.sourceWidth, c.sourceHeight, c.targetWidth,
                                                    c.targetHeight, fraction))
                    << variant().name;
            }
        }
    }
}

TEST_P(SmallTargetsOfVariant, FourChannelsMatchThePlainPlanesAroundTheLimit) {
    // The widest and largest small targets in pixels and the first past each limit; widths that
    // end off a group of four; columns that end on the last source pixel (enlargements), whose
    // pixel and next cannot be read as one; a source of one and of two columns; exact reductions,
    // where nothing blends; 1 % of a video frame.
    const testsupport::PlaneSizes cases[] = {
        {700, 300, 64, 16}, {700, 300, 65, 15}, {300, 1100, 1, 1024}, {300, 1100, 1, 1025},
        {100, 90, 32, 32},  {100, 90, 32, 33},  {3, 2, 64, 16},       {9, 9, 23, 23},
        {1, 5, 3, 7},       {2, 3, 5, 200},     {128, 64, 32, 16},    {32, 32, 11, 11},
        {64, 64, 23, 23},   {1280, 720, 13, 7}, {40, 7, 6, 3},        {5, 1, 7, 1}};
    constexpr std::int32_t kChannels = 4;
    std::mt19937 rng(44);
    int next = 0;
    for (const testsupport::PlaneSizes& c : cases) {
        // Guards before and after, padded rows and rows stored bottom-up in turn.
        const Guard guard = next % 2 == 0 ? Guard::After : Guard::Before;
        testsupport::StridedImage source(c.sourceWidth, c.sourceHeight, kChannels, next % 3 * 5,
                                         next % 4 == 1, guard);
        source.fillPixels(rng);
        std::vector<testsupport::Samples> planes;
        for (std::int32_t channel = 0; channel < kChannels; ++channel) {
            planes.push_back(source.plane(channel));
        }
        for (float fraction : testsupport::kEveryKindOfFraction) {
            testsupport::StridedImage target(c.targetWidth, c.targetHeight, kChannels, next % 2 * 3,
                                             next % 4 == 2,
                                             guard == Guard::After ? Guard::Before : Guard::After);
            ++next;
            scaling::scaleImage(target.target(), source.source(), fraction);
            for (std::int32_t channel = 0; channel < kChannels; ++channel) {
                ASSERT_EQ(
                    target.plane(channel),
                    testsupport::plainPlane(planes[channel].data(), c.sourceWidth, c.sourceHeight,
                                            c.targetWidth, c.targetHeight, fraction))
                    << variant().name << " " << c.sourceWidth << "x" << c.sourceHeight << " -> "
                    << c.targetWidth << "x" << c.targetHeight << ", fraction " << fraction
                    << ", channel " << channel;
            }
            ASSERT_TRUE(target.paddingIntact() && source.paddingIntact());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Available, SmallTargetsOfVariant,
                         testing::ValuesIn(testsupport::variantNames(true)),
                         testsupport::variantTestName);

}  // namespace
