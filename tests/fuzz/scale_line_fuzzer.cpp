// SPDX-License-Identifier: MIT
// Fuzzes scaleLine on 8- and 16-bit samples: lengths, the sample width, samples and fraction come
// from the input. The plain scaler (for 16 bits its one-row plane) must match the closed-form
// model, every variant must match the plain scaler sample for sample, and no call may touch
// memory outside its buffers.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dispatch/variants.hpp"
#include "fuzz_checks.hpp"
#include "fuzz_input.hpp"
#include "reference/plain.hpp"
#include "scaling/scaling.hpp"
#include "support/closed_form_model.hpp"
#include "support/guarded_buffer.hpp"
#include "support/variant_switch.hpp"

namespace {

using scaling::detail::Variant;

// Runs one line of samples through the plain scaler and every available variant, with each result
// checked against a known answer. The input's header gives two lengths, a fraction and a flags
// byte, and these choose one of three paths: lengths that are refused, a null pointer, or a real
// scale. On the last path the model vouches for the plain scaler first, and the plain scaler's
// output then becomes the reference for the variants.
constexpr std::int32_t kMaxLength = 8192;

struct Line {
    std::int32_t sourceLength, targetLength;
    float fraction;
    unsigned flags;
    bool wide;  // 16-bit samples

    // 8-bit samples through the variant's own entry, 16-bit ones through the public entry with the
    // variant current.
    void run(const Variant& variant, std::uint8_t* target, const std::uint8_t* source) const {
        variant.scaleLine(target, source, sourceLength, targetLength, fraction);
    }
    void run(const Variant& variant, std::uint16_t* target, const std::uint16_t* source) const {
        const testsupport::ScopedVariant chosen(variant.name);
        scaling::scaleLine(target, source, sourceLength, targetLength, fraction);
    }
    // The reference: the plain line, and for 16 bits the plain one-row plane.
    void runPlain(std::uint8_t* target, const std::uint8_t* source) const {
        scaling::plain::scaleLine(target, source, sourceLength, targetLength, fraction);
    }
    void runPlain(std::uint16_t* target, const std::uint16_t* source) const {
        scaling::plain::scalePlane(target, source, sourceLength, 1, targetLength, 1, fraction);
    }
    std::string describe(const std::string& variant) const {
        char text[160];
        std::snprintf(text, sizeof text, "%s scaleLine(%d -> %d, %d-bit, fraction %a, flags %u)",
                      variant.c_str(), sourceLength, targetLength, wide ? 16 : 8,
                      static_cast<double>(fraction), flags);
        return text;
    }
};

template <typename Sample>
void fuzzLine(const Line& line, const fuzzsupport::InputReader& input) {
    using testsupport::FencedTarget;
    constexpr std::size_t kBytes = sizeof(Sample);
    const auto& variants = scaling::detail::availableVariants();

    if (line.sourceLength < 1 || line.targetLength < 1) {
        // Refused before anything is touched: both buffers fault on any access.
        static testsupport::NoAccessPage sourcePage, targetPage;
        auto* target = reinterpret_cast<Sample*>(targetPage.data());
        const auto* source = reinterpret_cast<const Sample*>(sourcePage.data());
        line.runPlain(target, source);
        for (const auto& variant : variants) {
            line.run(variant, target, source);
        }
        return;
    }

    // Exactly sourceLength samples on the heap: AddressSanitizer flags a read past either end.
    std::vector<Sample> source(static_cast<std::size_t>(line.sourceLength));
    input.fillSamples(reinterpret_cast<std::uint8_t*>(source.data()), source.size() * kBytes);
    const auto length = static_cast<std::size_t>(line.targetLength);

    if (line.flags == fuzzsupport::kNullSource || line.flags == fuzzsupport::kNullTarget) {
        constexpr std::uint8_t kFill = 0x5a;
        const Sample* from = line.flags == fuzzsupport::kNullSource ? nullptr : source.data();
        FencedTarget target(length * kBytes);
        std::memset(target.data(), kFill, target.size());
        Sample* to = line.flags == fuzzsupport::kNullTarget
                         ? nullptr
                         : reinterpret_cast<Sample*>(target.data());
        line.runPlain(to, from);
        fuzzsupport::expectUntouched(line.describe("plain"), target, kFill);
        for (const auto& variant : variants) {
            line.run(variant, to, from);
            fuzzsupport::expectUntouched(line.describe(std::string(variant.name)), target, kFill);
        }
        return;
    }

    const std::vector<Sample> model =
        testsupport::modelLine(source.data(), line.sourceLength, line.targetLength, line.fraction);
    FencedTarget plainTarget(length * kBytes);
    fuzzsupport::prefillWithComplement(plainTarget, model);
    line.runPlain(reinterpret_cast<Sample*>(plainTarget.data()), source.data());
    fuzzsupport::expectOutput(line.describe("plain (against the model)"), plainTarget, model);

    const auto* plainMade = reinterpret_cast<const Sample*>(plainTarget.data());
    const std::vector<Sample> expected(plainMade, plainMade + length);
    for (const auto& variant : variants) {
        FencedTarget target(length * kBytes);
        fuzzsupport::prefillWithComplement(target, expected);
        line.run(variant, reinterpret_cast<Sample*>(target.data()), source.data());
        fuzzsupport::expectOutput(line.describe(std::string(variant.name)), target, expected);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::InputReader input(data, size);
    Line line{};
    line.sourceLength = fuzzsupport::decodeLength(input.u16(), kMaxLength);
    line.targetLength = fuzzsupport::decodeLength(input.u16(), kMaxLength);
    line.fraction = input.fraction();
    line.flags = input.u8();
    line.wide = fuzzsupport::sixteenBit(input);
    if (line.wide) {
        fuzzLine<std::uint16_t>(line, input);
    } else {
        fuzzLine<std::uint8_t>(line, input);
    }
    return 0;
}
