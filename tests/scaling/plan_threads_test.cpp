// SPDX-License-Identifier: MIT
// One plan shared by several threads, each scaling its own bands of one plane straight from the
// whole source plane: the plane equals scalePlane's. Meant to run under the sanitizers (and
// ThreadSanitizer by hand): a plan is read-only once made, so nothing here may race.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "scaling/plan.hpp"
#include "scaling/scaling.hpp"
#include "support/plane_sizes.hpp"
#include "support/samples.hpp"
#include "support/variant_tests.hpp"

namespace {

using testsupport::Samples;

// Bands of bandRows rows dealt out to threads in turn, so neighbouring bands run at once.
Samples scaleOnThreads(const scaling::ScalePlan* plan, const Samples& source, std::int32_t TW,
                       std::int32_t TH, int threads, std::int32_t bandRows) {
    Samples target(static_cast<std::size_t>(TW) * TH);
    std::vector<std::thread> workers;
    for (int w = 0; w < threads; ++w) {
        workers.emplace_back([&, w] {
            for (std::int32_t first = w * bandRows; first < TH; first += threads * bandRows) {
                const std::int32_t rows = std::min(bandRows, TH - first);
                scaling::scalePlaneRows(plan, target.data() + static_cast<std::size_t>(first) * TW,
                                        source.data(), 0, first, rows);
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    return target;
}

class PlanThreadsOfVariant : public testsupport::VariantTest {};

TEST_P(PlanThreadsOfVariant, BandsOnSeveralThreadsEqualScalePlane) {
    const testsupport::PlaneSizes cases[] = {
        {640, 360, 960, 540}, {641, 357, 320, 178}, {97, 50, 500, 333}};
    std::mt19937 rng(21);
    for (const testsupport::PlaneSizes& c : cases) {
        const Samples source = testsupport::randomSamples(rng, c.sourceSamples());
        Samples whole(c.targetSamples());
        scaling::scalePlane(whole.data(), source.data(), c.sourceWidth, c.sourceHeight,
                            c.targetWidth, c.targetHeight, 0.5f);
        scaling::ScalePlan* plan = scaling::makeScalePlan(c.sourceWidth, c.sourceHeight,
                                                          c.targetWidth, c.targetHeight, 0.5f);
        ASSERT_NE(plan, nullptr);
        for (int threads : {2, 4, 8}) {
            for (std::int32_t bandRows : {1, 7, 64}) {
                EXPECT_EQ(
                    scaleOnThreads(plan, source, c.targetWidth, c.targetHeight, threads, bandRows),
                    whole)
                    << variant().name << " " << c << " on " << threads << " threads, bands of "
                    << bandRows;
            }
        }
        scaling::releaseScalePlan(plan);
    }
}

INSTANTIATE_TEST_SUITE_P(Available, PlanThreadsOfVariant,
                         testing::ValuesIn(testsupport::variantNames(true)),
                         testsupport::variantTestName);

}  // namespace
