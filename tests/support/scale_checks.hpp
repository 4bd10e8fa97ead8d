// What a scale must make, checked in a fenced target: the plain scaler's bytes, which every other
// variant must make byte for byte, or the independent closed-form model's.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "guarded_buffer.hpp"
#include "plain.hpp"
#include "reference_model.hpp"
#include "samples.hpp"
#include "scaling/scaling.hpp"
#include "variants.hpp"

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

// Success when target holds exactly expected and its fences are intact; else the first sample
// that differs.
inline testing::AssertionResult holdsExactly(const FencedTarget& target, const Samples& expected) {
    if (!target.fencesIntact())
        return testing::AssertionFailure() << "wrote outside its target";
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (target.data()[i] != expected[i]) {
            return testing::AssertionFailure()
                   << "sample " << i << " of " << expected.size() << " is " << int{target.data()[i]}
                   << ", expected " << int{expected[i]};
        }
    }
    return testing::AssertionSuccess();
}

// The variant's line scaler writes only its target, and exactly the plain scaler's bytes.
inline testing::AssertionResult makesPlainLine(const scaling::detail::Variant& v,
                                               const std::uint8_t* source, std::int32_t S,
                                               std::int32_t T, float fraction) {
    FencedTarget target(static_cast<std::size_t>(T));
    v.scaleLine(target.data(), source, S, T, fraction);
    return holdsExactly(target, plainLine(source, S, T, fraction))
           << " (" << v.name << ": " << S << " -> " << T << " f=" << fraction << ")";
}

// Likewise its plane scaler.
inline testing::AssertionResult makesPlainPlane(const scaling::detail::Variant& v,
                                                const std::uint8_t* source, std::int32_t SW,
                                                std::int32_t SH, std::int32_t TW, std::int32_t TH,
                                                float fraction) {
    FencedTarget target(static_cast<std::size_t>(TW) * TH);
    v.scalePlane(target.data(), source, SW, SH, TW, TH, fraction);
    return holdsExactly(target, plainPlane(source, SW, SH, TW, TH, fraction))
           << " (" << v.name << ": " << SW << "x" << SH << " -> " << TW << "x" << TH
           << " f=" << fraction << ")";
}

// The public line scaler (through the variant in use) writes only its target, and exactly the
// model's bytes.
inline testing::AssertionResult makesModelLine(const std::uint8_t* source, std::int32_t S,
                                               std::int32_t T, float fraction = 0.5f) {
    FencedTarget target(static_cast<std::size_t>(T));
    scaling::scaleLine(target.data(), source, S, T, fraction);
    return holdsExactly(target, modelLine(source, S, T, fraction))
           << " (" << S << " -> " << T << " f=" << fraction << ")";
}

// Likewise the public plane scaler.
inline testing::AssertionResult makesModelPlane(const std::uint8_t* source, std::int32_t SW,
                                                std::int32_t SH, std::int32_t TW, std::int32_t TH,
                                                float fraction = 0.5f) {
    FencedTarget target(static_cast<std::size_t>(TW) * TH);
    scaling::scalePlane(target.data(), source, SW, SH, TW, TH, fraction);
    return holdsExactly(target, modelPlane(source, SW, SH, TW, TH, fraction))
           << " (" << SW << "x" << SH << " -> " << TW << "x" << TH << " f=" << fraction << ")";
}

}  // namespace testsupport
