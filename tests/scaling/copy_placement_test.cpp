// SPDX-License-Identifier: MIT
// The row copies of every variant wherever target and source lie: targets at every offset within a
// vector's alignment, against inaccessible pages at either end, and through scalePlane at 100 %
// (one copy of the plane) and 500 % (rows copied down from the row above) against the plain
// scaler.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "dispatch/variants.hpp"
#include "kernels/row_kernels.hpp"
#include "support/guarded_buffer.hpp"
#include "support/plane_sizes.hpp"
#include "support/samples.hpp"
#include "support/scale_checks.hpp"
#include "support/variant_tests.hpp"

namespace {

using testsupport::Guard;
using testsupport::GuardedBuffer;
using testsupport::randomSamples;
using testsupport::Samples;

constexpr std::uint8_t kUntouched = 0xA5;

// Lengths around each vector width and its four-vector loop, rows just past a page, a plane
// large enough for the string instruction, which only placements clear of the slow ones take,
// and one large enough for the C library's copy at those placements.
constexpr std::int64_t kLargePlane = (32 << 10) + 3;
constexpr std::int64_t kLibraryPlane = (1 << 20) + 5;
const std::int64_t kCounts[] = {0,    1,    15,   16,   17,          31,           32,  33,   63,
                                64,   65,   127,  128,  129,         191,          255, 256,  257,
                                300,  511,  512,  513,  767,         768,          769, 1000, 2600,
                                3500, 4095, 4096, 4120, kLargePlane, kLibraryPlane};

// The mapped variants: all but plain.
class CopyPlacementOfVariant : public testsupport::VariantTest {};

TEST_P(CopyPlacementOfVariant, EveryKernelCopiesExactlyItsBytesAtEveryTargetOffset) {
    std::mt19937 rng(41);
    for (const std::int64_t count : kCounts) {
        const auto n = static_cast<std::size_t>(count);
        const Samples bytes = randomSamples(rng, n);
        for (std::size_t offset = 0; offset < 64; ++offset) {
            // Reads past the source's end and writes past the target's end fault (After);
            // so do writes before the target's start (Before), whose offset bytes must stay.
            GuardedBuffer source(n, offset % 2 ? Guard::After : Guard::Before);
            std::copy(bytes.begin(), bytes.end(), source.data());
            GuardedBuffer after(n);
            std::memset(after.data(), kUntouched, n);
            variant().kernels().rows.copy(after.data(), source.data(), count);
            ASSERT_EQ(Samples(after.data(), after.data() + n), bytes)
                << variant().name << " " << count;

            GuardedBuffer before(n + offset, Guard::Before);
            std::memset(before.data(), kUntouched, n + offset);
            variant().kernels().rows.copy(before.data() + offset, source.data(), count);
            ASSERT_EQ(Samples(before.data() + offset, before.data() + offset + n), bytes)
                << variant().name << " " << count << " at +" << offset;
            for (std::size_t i = 0; i < offset; ++i)
                ASSERT_EQ(before[i], kUntouched)
                    << variant().name << " " << count << " at +" << offset;
        }
    }
}

TEST_P(CopyPlacementOfVariant, PlanesCopiedWholeOrRowByRowMatchPlainAtEveryTargetOffset) {
    // Equal planes are one copy; enlargements in height copy rows down from the row above, and
    // target widths just past 4096 put those rows 20 to 40 bytes past a page from each other.
    const testsupport::PlaneSizes cases[] = {
        {640, 7, 640, 7},   {33, 5, 33, 5},     {65, 9, 65, 9},
        {823, 3, 4116, 15}, {824, 3, 4120, 15}, {827, 3, 4136, 15},
        {64, 4, 64, 20},    {100, 3, 97, 17},   {5, 2, 5, 11}};
    std::mt19937 rng(42);
    for (const testsupport::PlaneSizes& c : cases) {
        const std::size_t sourceSize = c.sourceSamples();
        const std::size_t targetSize = c.targetSamples();
        GuardedBuffer source(sourceSize);
        testsupport::fillRandom(rng, source.data(), sourceSize);
        const Samples expected = testsupport::plainPlane(
            source.data(), c.sourceWidth, c.sourceHeight, c.targetWidth, c.targetHeight);
        for (std::size_t offset : {0, 1, 8, 16, 24, 31, 33, 63}) {
            GuardedBuffer target(targetSize + offset, Guard::Before);
            std::memset(target.data(), kUntouched, targetSize + offset);
            variant().scalePlane(target.data() + offset, source.data(), c.sourceWidth,
                                 c.sourceHeight, c.targetWidth, c.targetHeight, 0.5f);
            ASSERT_EQ(Samples(target.data() + offset, target.data() + offset + targetSize),
                      expected)
                << variant().name << " " << c.sourceWidth << "x" << c.sourceHeight << " -> "
                << c.targetWidth << "x" << c.targetHeight << " at +" << offset;
            for (std::size_t i = 0; i < offset; ++i)
                ASSERT_EQ(target[i], kUntouched) << variant().name << " at +" << offset;
        }
    }
}

// A build with the plain scaler alone has no row kernels, and so no instance of these tests.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CopyPlacementOfVariant);
INSTANTIATE_TEST_SUITE_P(Available, CopyPlacementOfVariant,
                         testing::ValuesIn(testsupport::variantNames(false)),
                         testsupport::variantTestName);

}  // namespace
