// SPDX-License-Identifier: MIT
// Every entry point of the scalers, in every variant, while operator new fails: making a plan is
// the only step that takes memory and says so by a null plan; scaleLine (of either sample
// width), sourceRowsFor and scalePlaneRows ask for none; scalePlane still makes its exact plane.
// Sources sit flush against inaccessible pages and targets carry fences, so no failure path can
// read or write astray.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "dispatch/variants.hpp"
#include "scaling/plan.hpp"
#include "scaling/scaling.hpp"
#include "support/failing_allocator.hpp"
#include "support/guarded_buffer.hpp"
#include "support/plane_sizes.hpp"
#include "support/samples.hpp"
#include "support/scale_checks.hpp"
#include "support/variant_tests.hpp"

namespace {

using testsupport::AllocationFailures;
using testsupport::everyAllocation;
using testsupport::FailingAllocations;
using testsupport::FencedTarget;
using testsupport::GuardedBuffer;
using testsupport::PlaneSizes;
using testsupport::Samples;

// Enlargements and reductions wide enough for every vector kernel, equal planes, equal widths,
// and a reduction past what the shuffle windows span.
const PlaneSizes kSizes[] = {{1000, 20, 1500, 30}, {300, 40, 300, 40}, {300, 40, 300, 77},
                             {2000, 9, 37, 5},     {17, 3, 4000, 5},   {640, 30, 213, 11}};

struct Plane {
    explicit Plane(const PlaneSizes& g) : source(g.sourceSamples()) {
        std::mt19937 rng(g.sourceWidth * 7 + g.targetHeight);
        testsupport::fillRandom(rng, source.data(), source.size());
        expected = testsupport::plainPlane(source.data(), g.sourceWidth, g.sourceHeight,
                                           g.targetWidth, g.targetHeight);
    }
    GuardedBuffer source;
    Samples expected;
};

Samples contents(FencedTarget& target) {
    EXPECT_TRUE(target.fencesIntact());
    return Samples(target.data(), target.data() + target.size());
}

class MemoryOfVariant : public testsupport::VariantTest {};

// Through the public entry, and through the variant table's own plane entry (the mapped ones run
// through a plan). Not the plain variant's entry: the plain scaler, with no memory for its two
// rows, writes nothing.
TEST_P(MemoryOfVariant, ScalePlaneMakesTheExactPlaneWithoutAnyMemory) {
    std::vector<scaling::detail::PlaneFn> entries = {&scaling::scalePlane};
    if (variant().name != "plain")
        entries.push_back(variant().scalePlane);
    for (const scaling::detail::PlaneFn entry : entries) {
        for (const PlaneSizes& g : kSizes) {
            Plane plane(g);
            FencedTarget target(plane.expected.size());
            {
                FailingAllocations noMemory(everyAllocation());
                entry(target.data(), plane.source.data(), g.sourceWidth, g.sourceHeight,
                      g.targetWidth, g.targetHeight, 0.5f);
            }
            EXPECT_EQ(contents(target), plane.expected)
                << variant().name
                << (entry == static_cast<scaling::detail::PlaneFn>(&scaling::scalePlane)
                        ? " public "
                        : " table ")
                << g;
        }
    }
}

TEST_P(MemoryOfVariant, ScaleLineAsksForNoMemory) {
    for (const PlaneSizes& g : kSizes) {
        Plane plane(g);
        const Samples expected =
            testsupport::plainLine(plane.source.data(), g.sourceWidth, g.targetWidth);
        FencedTarget target(expected.size());
        std::size_t requests;
        {
            FailingAllocations noMemory(everyAllocation());
            scaling::scaleLine(target.data(), plane.source.data(), g.sourceWidth, g.targetWidth,
                               0.5f);
            requests = noMemory.requests();
        }
        EXPECT_EQ(requests, 0u) << variant().name;
        EXPECT_EQ(contents(target), expected) << variant().name;

        // The 16-bit form, its samples made from the same bytes.
        const std::vector<std::uint16_t> wide(plane.source.data(),
                                              plane.source.data() + g.sourceWidth);
        const std::vector<std::uint16_t> wideExpected =
            testsupport::plainPlane(wide.data(), g.sourceWidth, 1, g.targetWidth, 1);
        std::vector<std::uint16_t> wideTarget(wideExpected.size());
        {
            FailingAllocations noMemory(everyAllocation());
            scaling::scaleLine(wideTarget.data(), wide.data(), g.sourceWidth, g.targetWidth, 0.5f);
            requests = noMemory.requests();
        }
        EXPECT_EQ(requests, 0u) << variant().name << " 16-bit";
        EXPECT_EQ(wideTarget, wideExpected) << variant().name << " 16-bit";
    }
}

// Failing the first request, then the second, and so on until a plan is made: until then every
// attempt gives null (and no leak, which ASan checks).
TEST_P(MemoryOfVariant, MakingAPlanReportsEveryFailedRequest) {
    for (const PlaneSizes& g : kSizes) {
        scaling::ScalePlan* plan = nullptr;
        std::size_t allowed = 0;
        for (; plan == nullptr; ++allowed) {
            ASSERT_LT(allowed, 10u) << "a plan takes a handful of blocks";
            AllocationFailures failures;
            failures.failAfter = allowed;
            FailingAllocations scope(failures);
            plan = scaling::makeScalePlan(g.sourceWidth, g.sourceHeight, g.targetWidth,
                                          g.targetHeight, 0.5f);
            EXPECT_EQ(plan == nullptr, scope.failed() > 0) << variant().name;
        }
        scaling::releaseScalePlan(plan);
    }
}

// A plan whose column map is larger than the allocator allows is refused as a whole. (A plan with
// the walking kernels holds no column map, and needs only a small block.)
TEST_P(MemoryOfVariant, APlanTooLargeForTheAllocatorIsNull) {
    AllocationFailures failures;
    failures.failAbove = 1000;
    FailingAllocations scope(failures);
    scaling::ScalePlan* plan = scaling::makeScalePlan(1000, 1000, 1500, 1500, 0.5f);
    EXPECT_EQ(plan == nullptr, variant().name != "plain") << variant().name;
    scaling::releaseScalePlan(plan);
}

// Once a plan is made, its bands take no memory at all.
TEST_P(MemoryOfVariant, BandsAskForNoMemory) {
    for (const PlaneSizes& g : kSizes) {
        Plane plane(g);
        scaling::ScalePlan* plan = scaling::makeScalePlan(g.sourceWidth, g.sourceHeight,
                                                          g.targetWidth, g.targetHeight, 0.5f);
        ASSERT_NE(plan, nullptr);
        FencedTarget target(plane.expected.size());
        std::size_t requests;
        {
            FailingAllocations noMemory(everyAllocation());
            for (std::int32_t first = 0; first < g.targetHeight; first += 4) {
                const std::int32_t rows = std::min(4, g.targetHeight - first);
                const scaling::SourceRows needed = scaling::sourceRowsFor(plan, first, rows);
                scaling::scalePlaneRows(
                    plan, target.data() + static_cast<std::size_t>(first) * g.targetWidth,
                    plane.source.data() + static_cast<std::size_t>(needed.first) * g.sourceWidth,
                    needed.first, first, rows);
            }
            requests = noMemory.requests();
        }
        scaling::releaseScalePlan(plan);
        EXPECT_EQ(requests, 0u) << variant().name;
        EXPECT_EQ(contents(target), plane.expected) << variant().name;
    }
}

INSTANTIATE_TEST_SUITE_P(Available, MemoryOfVariant,
                         testing::ValuesIn(testsupport::variantNames(true)),
                         testsupport::variantTestName);

}  // namespace
