// SPDX-License-Identifier: MIT
// Fuzzes scalePlane on 8- and 16-bit samples: the four sizes, the sample width, the samples and
// the fraction come from the input. The plain scaler must match the closed-form model, every
// variant must match the plain scaler sample for sample, and so must the same plane made band by
// band through a plan; no call may touch memory outside its buffers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "dispatch/variants.hpp"
#include "fuzz_checks.hpp"
#include "fuzz_input.hpp"
#include "reference/plain.hpp"
#include "scaling/image.hpp"
#include "scaling/plan.hpp"
#include "scaling/scaling.hpp"
#include "support/closed_form_model.hpp"
#include "support/guarded_buffer.hpp"
#include "support/plane_sizes.hpp"
#include "support/variant_switch.hpp"

namespace {

using scaling::detail::Variant;

constexpr std::int32_t kMaxSide = 4096;
// Keeps one execution fast: larger planes are cut down to this many samples.
constexpr std::int64_t kMaxSamples = std::int64_t{1} << 20;

std::int32_t boundedHeight(std::int32_t width, std::int32_t height) {
    if (width >= 1 && height >= 1 && std::int64_t{width} * height > kMaxSamples) {
        return static_cast<std::int32_t>(kMaxSamples / width);
    }
    return height;
}

struct Geometry : testsupport::PlaneSizes {
    float fraction;
    unsigned flags;
    bool wide;  // 16-bit samples

    // 8-bit samples through the variant's own entry, 16-bit ones through the public entry with the
    // variant current; the plain scaler's 16-bit form is the reference for both.
    void run(const Variant& variant, std::uint8_t* target, const std::uint8_t* source) const {
        variant.scalePlane(target, source, sourceWidth, sourceHeight, targetWidth, targetHeight,
                           fraction);
    }
    void run(const Variant& variant, std::uint16_t* target, const std::uint16_t* source) const {
        const testsupport::ScopedVariant chosen(variant.name);
        scaling::scalePlane(target, source, sourceWidth, sourceHeight, targetWidth, targetHeight,
                            fraction);
    }
    template <typename Sample>
    void runPlain(Sample* target, const Sample* source) const {
        scaling::plain::scalePlane(target, source, sourceWidth, sourceHeight, targetWidth,
                                   targetHeight, fraction);
    }
    std::string describe(const std::string& variant) const {
        char text[200];
        std::snprintf(text, sizeof text,
                      "%s scalePlane(%dx%d -> %dx%d, %d-bit, fraction %a, flags %u)",
                      variant.c_str(), sourceWidth, sourceHeight, targetWidth, targetHeight,
                      wide ? 16 : 8, static_cast<double>(fraction), flags);
        return text;
    }
};

Geometry decodeGeometry(fuzzsupport::InputReader& input) {
    Geometry g{};
    static_cast<testsupport::PlaneSizes&>(g) = fuzzsupport::decodeSizes(input, kMaxSide);
    g.fraction = input.fraction();
    g.flags = input.u8();
    g.wide = fuzzsupport::sixteenBit(input);
    g.sourceHeight = boundedHeight(g.sourceWidth, g.sourceHeight);
    g.targetHeight = boundedHeight(g.targetWidth, g.targetHeight);
    return g;
}

// A plan for planes of this sample width.
template <typename Sample>
scaling::ScalePlan* planFor(const Geometry& g) {
    if constexpr (sizeof(Sample) == 1) {
        return scaling::makeScalePlan(g.sourceWidth, g.sourceHeight, g.targetWidth, g.targetHeight,
                                      g.fraction);
    }
    return scaling::makeImagePlan(g.sourceWidth, g.sourceHeight, g.targetWidth, g.targetHeight, 1,
                                  g.fraction, 2);
}

template <typename Sample>
void fuzzPlane(const Geometry& g, const fuzzsupport::InputReader& input) {
    using testsupport::FencedTarget;
    constexpr std::size_t kBytes = sizeof(Sample);
    const auto& variants = scaling::detail::availableVariants();

    if (!g.valid()) {
        // Refused before anything is touched: both buffers fault on any access.
        static testsupport::NoAccessPage sourcePage, targetPage;
        auto* target = reinterpret_cast<Sample*>(targetPage.data());
        const auto* source = reinterpret_cast<const Sample*>(sourcePage.data());
        g.runPlain(target, source);
        for (const auto& variant : variants) {
            g.run(variant, target, source);
        }
        return;
    }

    // Exactly the plane's samples on the heap: AddressSanitizer flags a read past either end.
    std::vector<Sample> source(g.sourceSamples());
    input.fillSamples(reinterpret_cast<std::uint8_t*>(source.data()), source.size() * kBytes);

    if (g.flags == fuzzsupport::kNullSource || g.flags == fuzzsupport::kNullTarget) {
        constexpr std::uint8_t kFill = 0x5a;
        const Sample* from = g.flags == fuzzsupport::kNullSource ? nullptr : source.data();
        FencedTarget target(g.targetSamples() * kBytes);
        std::memset(target.data(), kFill, target.size());
        Sample* to = g.flags == fuzzsupport::kNullTarget ? nullptr
                                                         : reinterpret_cast<Sample*>(target.data());
        g.runPlain(to, from);
        fuzzsupport::expectUntouched(g.describe("plain"), target, kFill);
        for (const auto& variant : variants) {
            g.run(variant, to, from);
            fuzzsupport::expectUntouched(g.describe(std::string(variant.name)), target, kFill);
        }
        return;
    }

    const std::vector<Sample> model = testsupport::modelPlane(
        source.data(), g.sourceWidth, g.sourceHeight, g.targetWidth, g.targetHeight, g.fraction);
    FencedTarget plainTarget(g.targetSamples() * kBytes);
    fuzzsupport::prefillWithComplement(plainTarget, model);
    g.runPlain(reinterpret_cast<Sample*>(plainTarget.data()), source.data());
    fuzzsupport::expectOutput(g.describe("plain (against the model)"), plainTarget, model);

    const auto* plainMade = reinterpret_cast<const Sample*>(plainTarget.data());
    const std::vector<Sample> expected(plainMade, plainMade + g.targetSamples());
    for (const auto& variant : variants) {
        FencedTarget target(g.targetSamples() * kBytes);
        fuzzsupport::prefillWithComplement(target, expected);
        g.run(variant, reinterpret_cast<Sample*>(target.data()), source.data());
        fuzzsupport::expectOutput(g.describe(std::string(variant.name)), target, expected);
    }

    // Band by band through a plan, in one variant per input, each band from a heap copy of just
    // the rows sourceRowsFor names, into a target of just its rows. At most about 32 bands, so
    // that tall planes keep the executions fast.
    const auto& variant = variants[g.flags % variants.size()];
    const std::int32_t bandRows =
        std::max(1 + static_cast<std::int32_t>(g.flags % 61), g.targetHeight / 32);
    std::optional<testsupport::ScopedVariant> chosen(std::in_place, variant.name);
    scaling::ScalePlan* plan = planFor<Sample>(g);
    FencedTarget target(g.targetSamples() * kBytes);
    fuzzsupport::prefillWithComplement(target, expected);
    auto* made = reinterpret_cast<Sample*>(target.data());
    for (std::int32_t first = 0; first < g.targetHeight; first += bandRows) {
        const std::int32_t rows = std::min(bandRows, g.targetHeight - first);
        const scaling::SourceRows needed = scaling::sourceRowsFor(plan, first, rows);
        const std::size_t from = static_cast<std::size_t>(needed.first) * g.sourceWidth;
        const std::vector<Sample> rowsAtHand(
            source.begin() + from,
            source.begin() + from + static_cast<std::size_t>(needed.count) * g.sourceWidth);
        std::vector<Sample> band(static_cast<std::size_t>(rows) * g.targetWidth);
        scaling::scalePlaneRows(plan, band.data(), rowsAtHand.data(), needed.first, first, rows);
        std::memcpy(made + static_cast<std::size_t>(first) * g.targetWidth, band.data(),
                    band.size() * kBytes);
    }
    scaling::releaseScalePlan(plan);
    chosen.reset();
    fuzzsupport::expectOutput(
        g.describe(std::string(variant.name) + " in bands of " + std::to_string(bandRows)), target,
        expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::InputReader input(data, size);
    const Geometry g = decodeGeometry(input);
    if (g.wide) {
        fuzzPlane<std::uint16_t>(g, input);
    } else {
        fuzzPlane<std::uint8_t>(g, input);
    }
    return 0;
}
