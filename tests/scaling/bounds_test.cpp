// SPDX-License-Identifier: MIT
// Every read stays inside the source and every write inside the target: sources end (or start)
// flush against an inaccessible page, targets carry fences checked after the call.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "scaling/scaling.hpp"
#include "support/fractions.hpp"
#include "support/guarded_buffer.hpp"
#include "support/scale_checks.hpp"

namespace {

using testsupport::Guard;
using testsupport::GuardedBuffer;
using testsupport::NoAccessPage;

void fill(GuardedBuffer& buffer) {
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        buffer[i] = static_cast<std::uint8_t>(i * 131 + 7);
    }
}

TEST(ScaleLineBounds, AnyFractionStaysInsideBothBuffers) {
    for (Guard guard : {Guard::After, Guard::Before}) {
        for (float fraction : testsupport::kEveryKindOfFraction) {
            for (std::int32_t S = 1; S <= 40; ++S) {
                GuardedBuffer source(S, guard);
                fill(source);
                for (std::int32_t T = 1; T <= 90; ++T) {
                    ASSERT_TRUE(testsupport::makesModelLine(source.data(), S, T, fraction));
                }
            }
        }
    }
}

TEST(ScalePlaneBounds, AnyFractionStaysInsideBothBuffers) {
    for (Guard guard : {Guard::After, Guard::Before}) {
        for (float fraction : testsupport::kEveryKindOfFraction) {
            for (std::int32_t SW = 1; SW <= 9; ++SW) {
                for (std::int32_t SH = 1; SH <= 9; ++SH) {
                    GuardedBuffer source(static_cast<std::size_t>(SW) * SH, guard);
                    fill(source);
                    for (std::int32_t TW = 1; TW <= 19; TW += 3) {
                        for (std::int32_t TH = 1; TH <= 19; ++TH) {
                            ASSERT_TRUE(testsupport::makesModelPlane(source.data(), SW, SH, TW, TH,
                                                                     fraction));
                        }
                    }
                }
            }
        }
    }
}

// A size below 1 is refused before anything is touched: both buffers are pages that fault on
// any access.
TEST(ScalerBounds, SizesBelowOneTouchNothing) {
    NoAccessPage source, target;
    const std::int32_t bad[] = {0, -1, -7, std::numeric_limits<std::int32_t>::min()};
    for (std::int32_t b : bad) {
        scaling::scaleLine(target.data(), source.data(), b, 5, 0.5f);
        scaling::scaleLine(target.data(), source.data(), 5, b, 0.5f);
        scaling::scaleLine(target.data(), source.data(), b, b, 0.5f);
        scaling::scalePlane(target.data(), source.data(), b, 3, 3, 3, 0.5f);
        scaling::scalePlane(target.data(), source.data(), 3, b, 3, 3, 0.5f);
        scaling::scalePlane(target.data(), source.data(), 3, 3, b, 3, 0.5f);
        scaling::scalePlane(target.data(), source.data(), 3, 3, 3, b, 0.5f);
    }
    scaling::scaleLine(nullptr, source.data(), 3, 3, 0.5f);
    scaling::scaleLine(target.data(), nullptr, 3, 3, 0.5f);
    scaling::scalePlane(nullptr, source.data(), 3, 3, 3, 3, 0.5f);
    scaling::scalePlane(target.data(), nullptr, 3, 3, 3, 3, 0.5f);
    SUCCEED();  // reaching here without a fault is the check
}

}  // namespace
