// SPDX-License-Identifier: MIT
// What a scale must make, checked in a fenced target: the plain scaler's bytes, which every other
// variant must make byte for byte, or the independent closed-form model's.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "closed_form_model.hpp"
#include "dispatch/variants.hpp"
#include "fenced_check.hpp"
#include "guarded_buffer.hpp"
#include "reference/plain.hpp"
#include "samples.hpp"
#include "scaling/scaling.hpp"

namespace testsupport {

inline Samples plainLine(const std::uint8_t* source, std::int32_t S, std::int32_t T,
                         float fraction = 0.5f) {
    Samples out(static_cast<std::size_t>(T));
    scaling::plain::scaleLine(out.data(), source, S, T, fraction);
    return out;
}

inline Samples plainPlane(const std::uint8_t* source, std::int32_t SW, std::int32_t SH,
                          std::int32_t TW, std::int32_t TH, float fraction = 0.5f) {
    Samples out(static_cast<std::size_t>(TW) * TH);
    scaling::plain::scalePlane(out.data(), source, SW, SH, TW, TH, fraction);
    return out;
}

// The plain scaler's plane of 16-bit samples.
inline Samples16 plainPlane(const std::uint16_t* source, std::int32_t SW, std::int32_t SH,
                            std::int32_t TW, std::int32_t TH, float fraction = 0.5f) {
    Samples16 out(static_cast<std::size_t>(TW) * TH);
    scaling::plain::scalePlane(out.data(), source, SW, SH, TW, TH, fraction);
    return out;
}

// Success when target holds exactly expected and its fences are intact; else what is wrong.
inline testing::AssertionResult holdsExactly(const FencedTarget& target, const Samples& expected) {
    const std::string mismatch = mismatchIn(target, expected);
    if (!mismatch.empty())
        return testing::AssertionFailure() << mismatch;
    return testing::AssertionSuccess();
}

// scale, run into a fenced target, writes only the target, and exactly expected.
inline testing::AssertionResult lineMakes(scaling::detail::LineFn scale, const Samples& expected,
                                          const std::uint8_t* source, std::int32_t S,
                                          std::int32_t T, float fraction) {
    FencedTarget target(expected.size());
    scale(target.data(), source, S, T, fraction);
    return holdsExactly(target, expected) << " (" << S << " -> " << T << " f=" << fraction << ")";
}

inline testing::AssertionResult planeMakes(scaling::detail::PlaneFn scale, const Samples& expected,
                                           const std::uint8_t* source, std::int32_t SW,
                                           std::int32_t SH, std::int32_t TW, std::int32_t TH,
                                           float fraction) {
    FencedTarget target(expected.size());
    scale(target.data(), source, SW, SH, TW, TH, fraction);
    return holdsExactly(target, expected)
           << " (" << SW << "x" << SH << " -> " << TW << "x" << TH << " f=" << fraction << ")";
}

// The variant's scalers make the plain scaler's bytes.
inline testing::AssertionResult makesPlainLine(const scaling::detail::Variant& v,
                                               const std::uint8_t* source, std::int32_t S,
                                               std::int32_t T, float fraction) {
    return lineMakes(v.scaleLine, plainLine(source, S, T, fraction), source, S, T, fraction)
           << " in " << v.name;
}

inline testing::AssertionResult makesPlainPlane(const scaling::detail::Variant& v,
                                                const std::uint8_t* source, std::int32_t SW,
                                                std::int32_t SH, std::int32_t TW, std::int32_t TH,
                                                float fraction) {
    return planeMakes(v.scalePlane, plainPlane(source, SW, SH, TW, TH, fraction), source, SW, SH,
                      TW, TH, fraction)
           << " in " << v.name;
}

// The public scalers (through the variant in use) make the model's bytes.
inline testing::AssertionResult makesModelLine(const std::uint8_t* source, std::int32_t S,
                                               std::int32_t T, float fraction = 0.5f) {
    return lineMakes(&scaling::scaleLine, modelLine(source, S, T, fraction), source, S, T,
                     fraction);
}

inline testing::AssertionResult makesModelPlane(const std::uint8_t* source, std::int32_t SW,
                                                std::int32_t SH, std::int32_t TW, std::int32_t TH,
                                                float fraction = 0.5f) {
    return planeMakes(&scaling::scalePlane, modelPlane(source, SW, SH, TW, TH, fraction), source,
                      SW, SH, TW, TH, fraction);
}

}  // namespace testsupport
