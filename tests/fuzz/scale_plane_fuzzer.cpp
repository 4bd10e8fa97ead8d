// SPDX-License-Identifier: MIT
// Fuzzes scalePlane: the four sizes, samples and fraction come from the input. The plain scaler
// must match the closed-form model, every variant must match the plain scaler sample for sample,
// and so must the same plane made band by band through a plan; no call may touch memory outside
// its buffers.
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
#include "scaling/plan.hpp"
#include "support/closed_form_model.hpp"
#include "support/guarded_buffer.hpp"
#include "support/plane_sizes.hpp"
#include "support/variant_switch.hpp"

namespace {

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

    void run(scaling::detail::PlaneFn scale, std::uint8_t* target,
             const std::uint8_t* source) const {
        scale(target, source, sourceWidth, sourceHeight, targetWidth, targetHeight, fraction);
    }
    std::string describe(const std::string& variant) const {
        char text[200];
        std::snprintf(text, sizeof text, "%s scalePlane(%dx%d -> %dx%d, fraction %a, flags %u)",
                      variant.c_str(), sourceWidth, sourceHeight, targetWidth, targetHeight,
                      static_cast<double>(fraction), flags);
        return text;
    }
};

Geometry decodeGeometry(fuzzsupport::InputReader& input) {
    Geometry g{};
    static_cast<testsupport::PlaneSizes&>(g) = fuzzsupport::decodeSizes(input, kMaxSide);
    g.fraction = input.fraction();
    g.flags = input.u8();
    g.sourceHeight = boundedHeight(g.sourceWidth, g.sourceHeight);
    g.targetHeight = boundedHeight(g.targetWidth, g.targetHeight);
    return g;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using testsupport::FencedTarget;
    fuzzsupport::InputReader input(data, size);
    const Geometry g = decodeGeometry(input);
    const auto& variants = scaling::detail::availableVariants();

    if (!g.valid()) {
        // Refused before anything is touched: both buffers fault on any access.
        static testsupport::NoAccessPage source, target;
        g.run(&scaling::plain::scalePlane, target.data(), source.data());
        for (const auto& variant : variants) {
            g.run(variant.scalePlane, target.data(), source.data());
        }
        return 0;
    }

    // Exactly the plane's samples on the heap: AddressSanitizer flags a read past either end.
    std::vector<std::uint8_t> source(g.sourceSamples());
    input.fillSamples(source.data(), source.size());

    if (g.flags == fuzzsupport::kNullSource || g.flags == fuzzsupport::kNullTarget) {
        constexpr std::uint8_t kFill = 0x5a;
        const std::uint8_t* from = g.flags == fuzzsupport::kNullSource ? nullptr : source.data();
        FencedTarget target(g.targetSamples());
        std::memset(target.data(), kFill, target.size());
        std::uint8_t* to = g.flags == fuzzsupport::kNullTarget ? nullptr : target.data();
        g.run(&scaling::plain::scalePlane, to, from);
        fuzzsupport::expectUntouched(g.describe("plain"), target, kFill);
        for (const auto& variant : variants) {
            g.run(variant.scalePlane, to, from);
            fuzzsupport::expectUntouched(g.describe(std::string(variant.name)), target, kFill);
        }
        return 0;
    }

    const std::vector<std::uint8_t> model = testsupport::modelPlane(
        source.data(), g.sourceWidth, g.sourceHeight, g.targetWidth, g.targetHeight, g.fraction);
    FencedTarget plainTarget(g.targetSamples());
    fuzzsupport::prefillWithComplement(plainTarget, model);
    g.run(&scaling::plain::scalePlane, plainTarget.data(), source.data());
    fuzzsupport::expectOutput(g.describe("plain (against the model)"), plainTarget, model);

    const std::vector<std::uint8_t> expected(plainTarget.data(),
                                             plainTarget.data() + plainTarget.size());
    for (const auto& variant : variants) {
        FencedTarget target(g.targetSamples());
        fuzzsupport::prefillWithComplement(target, expected);
        g.run(variant.scalePlane, target.data(), source.data());
        fuzzsupport::expectOutput(g.describe(std::string(variant.name)), target, expected);
    }

    // Band by band through a plan, in one variant per input, each band from a heap copy of just
    // the rows sourceRowsFor names, into a target of just its rows. At most about 32 bands, so
    // that tall planes keep the executions fast.
    const auto& variant = variants[g.flags % variants.size()];
    const std::int32_t bandRows =
        std::max(1 + static_cast<std::int32_t>(g.flags % 61), g.targetHeight / 32);
    std::optional<testsupport::ScopedVariant> chosen(std::in_place, variant.name);
    scaling::ScalePlan* plan = scaling::makeScalePlan(g.sourceWidth, g.sourceHeight, g.targetWidth,
                                                      g.targetHeight, g.fraction);
    FencedTarget target(g.targetSamples());
    fuzzsupport::prefillWithComplement(target, expected);
    for (std::int32_t first = 0; first < g.targetHeight; first += bandRows) {
        const std::int32_t rows = std::min(bandRows, g.targetHeight - first);
        const scaling::SourceRows needed = scaling::sourceRowsFor(plan, first, rows);
        const std::size_t from = static_cast<std::size_t>(needed.first) * g.sourceWidth;
        const std::vector<std::uint8_t> rowsAtHand(
            source.begin() + from,
            source.begin() + from + static_cast<std::size_t>(needed.count) * g.sourceWidth);
        std::vector<std::uint8_t> band(static_cast<std::size_t>(rows) * g.targetWidth);
        scaling::scalePlaneRows(plan, band.data(), rowsAtHand.data(), needed.first, first, rows);
        std::memcpy(target.data() + static_cast<std::size_t>(first) * g.targetWidth, band.data(),
                    band.size());
    }
    scaling::releaseScalePlan(plan);
    chosen.reset();
    fuzzsupport::expectOutput(
        g.describe(std::string(variant.name) + " in bands of " + std::to_string(bandRows)), target,
        expected);
    return 0;
}
