// SPDX-License-Identifier: MIT
// Fuzzes scaleLine: lengths, samples and fraction come from the input. The plain scaler must match
// the closed-form model, every variant must match the plain scaler sample for sample, and no call
// may touch memory outside its buffers.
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
#include "support/closed_form_model.hpp"
#include "support/guarded_buffer.hpp"

namespace {

constexpr std::int32_t kMaxLength = 8192;

std::string describe(const std::string& variant, std::int32_t sourceLength,
                     std::int32_t targetLength, float fraction, unsigned flags) {
    char text[160];
    std::snprintf(text, sizeof text, "%s scaleLine(%d -> %d, fraction %a, flags %u)",
                  variant.c_str(), sourceLength, targetLength, static_cast<double>(fraction),
                  flags);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using testsupport::FencedTarget;
    fuzzsupport::InputReader input(data, size);
    const std::int32_t sourceLength = fuzzsupport::decodeLength(input.u16(), kMaxLength);
    const std::int32_t targetLength = fuzzsupport::decodeLength(input.u16(), kMaxLength);
    const float fraction = input.fraction();
    const unsigned flags = input.u8();
    const auto& variants = scaling::detail::availableVariants();

    if (sourceLength < 1 || targetLength < 1) {
        // Refused before anything is touched: both buffers fault on any access.
        static testsupport::NoAccessPage source, target;
        scaling::plain::scaleLine(target.data(), source.data(), sourceLength, targetLength,
                                  fraction);
        for (const auto& variant : variants) {
            variant.scaleLine(target.data(), source.data(), sourceLength, targetLength, fraction);
        }
        return 0;
    }

    // Exactly sourceLength bytes on the heap: AddressSanitizer flags a read past either end.
    std::vector<std::uint8_t> source(static_cast<std::size_t>(sourceLength));
    input.fillSamples(source.data(), source.size());
    const auto length = static_cast<std::size_t>(targetLength);

    if (flags == fuzzsupport::kNullSource || flags == fuzzsupport::kNullTarget) {
        constexpr std::uint8_t kFill = 0x5a;
        const std::uint8_t* from = flags == fuzzsupport::kNullSource ? nullptr : source.data();
        FencedTarget target(length);
        std::memset(target.data(), kFill, length);
        std::uint8_t* to = flags == fuzzsupport::kNullTarget ? nullptr : target.data();
        scaling::plain::scaleLine(to, from, sourceLength, targetLength, fraction);
        fuzzsupport::expectUntouched(describe("plain", sourceLength, targetLength, fraction, flags),
                                     target, kFill);
        for (const auto& variant : variants) {
            variant.scaleLine(to, from, sourceLength, targetLength, fraction);
            fuzzsupport::expectUntouched(
                describe(std::string(variant.name), sourceLength, targetLength, fraction, flags),
                target, kFill);
        }
        return 0;
    }

    const std::vector<std::uint8_t> model =
        testsupport::modelLine(source.data(), sourceLength, targetLength, fraction);
    FencedTarget plainTarget(length);
    fuzzsupport::prefillWithComplement(plainTarget, model);
    scaling::plain::scaleLine(plainTarget.data(), source.data(), sourceLength, targetLength,
                              fraction);
    fuzzsupport::expectOutput(
        describe("plain (against the model)", sourceLength, targetLength, fraction, flags),
        plainTarget, model);

    const std::vector<std::uint8_t> expected(plainTarget.data(), plainTarget.data() + length);
    for (const auto& variant : variants) {
        FencedTarget target(length);
        fuzzsupport::prefillWithComplement(target, expected);
        variant.scaleLine(target.data(), source.data(), sourceLength, targetLength, fraction);
        fuzzsupport::expectOutput(
            describe(std::string(variant.name), sourceLength, targetLength, fraction, flags),
            target, expected);
    }
    return 0;
}
