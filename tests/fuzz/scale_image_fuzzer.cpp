// SPDX-License-Identifier: MIT
// Fuzzes scaleImage and the image plans on 8- and 16-bit samples: sizes, channel count, the sample
// width, both images' row padding and row order, the fraction and the samples come from the
// input. Every variant must make each channel exactly as the plain scaler makes that channel's
// plane, leave the target's padding and the source alone, and so must the image made band by
// band; refused arguments (for 16 bits a stride of half a sample more too) touch nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "dispatch/variants.hpp"
#include "fuzz_checks.hpp"
#include "fuzz_input.hpp"
#include "reference/plain.hpp"
#include "scaling/image.hpp"
#include "support/guarded_buffer.hpp"
#include "support/plane_sizes.hpp"
#include "support/variant_switch.hpp"

namespace {

constexpr std::int32_t kMaxSide = 4096;
// Keeps one execution fast: larger images are cut down to this many samples.
constexpr std::int64_t kMaxSamples = std::int64_t{1} << 19;
constexpr std::uint8_t kPadding = 0xC3;

// An image's rows of Sample (8 or 16 bits) in a heap buffer of exactly the bytes they span, so
// AddressSanitizer flags any access past them; the bytes between rows hold kPadding.
template <typename Sample>
struct Rows {
    static constexpr std::int64_t kBytes = sizeof(Sample);
    std::int32_t width, height, channels;
    std::int64_t pitch;  // |stride|, in bytes
    bool bottomUp;
    std::vector<std::uint8_t> bytes;

    // padding: bytes, a whole number of samples.
    Rows(std::int32_t w, std::int32_t h, std::int32_t c, std::int64_t padding, bool up)
        : width(w),
          height(h),
          channels(c),
          pitch(std::int64_t{w} * c * kBytes + padding),
          bottomUp(up),
          bytes(static_cast<std::size_t>(pitch * (h - 1) + std::int64_t{w} * c * kBytes),
                kPadding) {}
    std::int64_t rowBytes() const { return std::int64_t{width} * channels * kBytes; }
    std::int64_t stride() const { return bottomUp ? -pitch : pitch; }
    Sample* row(std::int32_t r) {
        return reinterpret_cast<Sample*>(bytes.data() +
                                         (bottomUp ? pitch * (height - 1 - r) : pitch * r));
    }
    std::vector<Sample> plane(std::int32_t c) {
        std::vector<Sample> out;
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x)
                out.push_back(row(y)[std::int64_t{x} * channels + c]);
        return out;
    }
    scaling::SourceImageOf<Sample> source() {
        return {row(0), width, height, channels, static_cast<std::ptrdiff_t>(stride())};
    }
    scaling::TargetImageOf<Sample> target() {
        return {row(0), width, height, channels, static_cast<std::ptrdiff_t>(stride())};
    }
};

struct Geometry : testsupport::PlaneSizes {
    std::int32_t channels;
    std::int64_t sourcePadding, targetPadding;
    bool sourceBottomUp, targetBottomUp;
    float fraction;
    unsigned flags;
    bool wide;  // 16-bit samples

    bool valid() const {
        return PlaneSizes::valid() && channels >= 1 && channels <= scaling::kMaxChannels;
    }
    std::string describe(const std::string& variant) const {
        char text[240];
        std::snprintf(text, sizeof text,
                      "%s scaleImage(%dx%d pad %lld%s -> %dx%d pad %lld%s, %d channels, %d-bit, "
                      "fraction %a, flags %u)",
                      variant.c_str(), sourceWidth, sourceHeight,
                      static_cast<long long>(sourcePadding), sourceBottomUp ? " up" : "",
                      targetWidth, targetHeight, static_cast<long long>(targetPadding),
                      targetBottomUp ? " up" : "", channels, wide ? 16 : 8,
                      static_cast<double>(fraction), flags);
        return text;
    }
};

std::int32_t boundedHeight(std::int32_t width, std::int32_t height, std::int32_t channels) {
    const std::int64_t samples = std::int64_t{width} * std::max(channels, 1);
    if (width >= 1 && height >= 1 && samples * height > kMaxSamples) {
        return static_cast<std::int32_t>(std::max<std::int64_t>(1, kMaxSamples / samples));
    }
    return height;
}

Geometry decodeGeometry(fuzzsupport::InputReader& input) {
    Geometry g{};
    static_cast<testsupport::PlaneSizes&>(g) = fuzzsupport::decodeSizes(input, kMaxSide);
    g.channels = input.u8() % 6;  // 0 and 5 are refused
    // Padding 0 .. 4096 bytes; the top bit stores the rows bottom-up.
    const std::uint16_t sourceLayout = input.u16();
    const std::uint16_t targetLayout = input.u16();
    g.sourcePadding = (sourceLayout & 0x7fff) % 4097;
    g.sourceBottomUp = (sourceLayout & 0x8000) != 0;
    g.targetPadding = (targetLayout & 0x7fff) % 4097;
    g.targetBottomUp = (targetLayout & 0x8000) != 0;
    g.fraction = input.fraction();
    g.flags = input.u8();
    g.wide = fuzzsupport::sixteenBit(input);
    if (g.wide) {
        // Whole samples; the strides of half a sample more are tried as refusals.
        g.sourcePadding &= ~std::int64_t{1};
        g.targetPadding &= ~std::int64_t{1};
    }
    g.sourceHeight = boundedHeight(g.sourceWidth, g.sourceHeight, g.channels);
    g.targetHeight = boundedHeight(g.targetWidth, g.targetHeight, g.channels);
    return g;
}

template <typename Sample>
void expectImage(const std::string& call, Rows<Sample>& target,
                 const std::vector<std::uint8_t>& before,
                 const std::vector<std::vector<Sample>>& expected) {
    for (std::int32_t c = 0; c < target.channels; ++c) {
        const std::vector<Sample> made = target.plane(c);
        for (std::size_t i = 0; i < made.size(); ++i) {
            if (made[i] != expected[static_cast<std::size_t>(c)][i]) {
                fuzzsupport::fail(call, "channel " + std::to_string(c) + " sample " +
                                            std::to_string(i) + " is " + std::to_string(made[i]));
            }
        }
    }
    for (std::size_t i = 0; i < target.bytes.size(); ++i) {
        if (static_cast<std::int64_t>(i) % target.pitch >= target.rowBytes() &&
            target.bytes[i] != before[i]) {
            fuzzsupport::fail(call, "wrote the target's padding at byte " + std::to_string(i));
        }
    }
}

// A stride of half a sample more, of either image (the other as it is): refused, the target
// untouched. An image with such a stride would not be read, so the buffers need not fit it.
void expectHalfSampleStridesRefused(const Geometry& g, Rows<std::uint16_t>& source,
                                    Rows<std::uint16_t>& target) {
    const std::vector<std::uint8_t> before = target.bytes;
    auto longer = [](std::ptrdiff_t stride) { return stride < 0 ? stride - 1 : stride + 1; };
    scaling::SourceImage16 from = source.source();
    from.stride = longer(from.stride);
    scaling::scaleImage(target.target(), from, g.fraction);
    scaling::TargetImage16 into = target.target();
    into.stride = longer(into.stride);
    scaling::scaleImage(into, source.source(), g.fraction);
    if (target.bytes != before) {
        fuzzsupport::fail(g.describe("stride of half a sample more"), "wrote the target");
    }
}

template <typename Sample>
void fuzzImage(const Geometry& g, const fuzzsupport::InputReader& input) {
    const auto& variants = scaling::detail::availableVariants();

    if (!g.valid()) {
        // Refused before anything is touched: both images lie in pages that fault on any access.
        static testsupport::NoAccessPage sourcePage, targetPage;
        auto* target = reinterpret_cast<Sample*>(targetPage.data());
        const auto* source = reinterpret_cast<const Sample*>(sourcePage.data());
        for (const auto& variant : variants) {
            const testsupport::ScopedVariant chosen(variant.name);
            scaling::scaleImage(scaling::TargetImageOf<Sample>{target, g.targetWidth,
                                                               g.targetHeight, g.channels, 0},
                                scaling::SourceImageOf<Sample>{source, g.sourceWidth,
                                                               g.sourceHeight, g.channels, 0},
                                g.fraction);
        }
        return;
    }

    Rows<Sample> source(g.sourceWidth, g.sourceHeight, g.channels, g.sourcePadding,
                        g.sourceBottomUp);
    for (std::int32_t y = 0; y < g.sourceHeight; ++y) {
        input.fillSamples(reinterpret_cast<std::uint8_t*>(source.row(y)),
                          static_cast<std::size_t>(source.rowBytes()));
    }
    const std::vector<std::uint8_t> sourceBytes = source.bytes;
    std::vector<std::vector<Sample>> expected;
    for (std::int32_t c = 0; c < g.channels; ++c) {
        std::vector<Sample> plane(static_cast<std::size_t>(g.targetWidth) * g.targetHeight);
        scaling::plain::scalePlane(plane.data(), source.plane(c).data(), g.sourceWidth,
                                   g.sourceHeight, g.targetWidth, g.targetHeight, g.fraction);
        expected.push_back(std::move(plane));
    }

    for (const auto& variant : variants) {
        Rows<Sample> target(g.targetWidth, g.targetHeight, g.channels, g.targetPadding,
                            g.targetBottomUp);
        const std::vector<std::uint8_t> before = target.bytes;
        const testsupport::ScopedVariant chosen(variant.name);
        scaling::scaleImage(target.target(), source.source(), g.fraction);
        expectImage(g.describe(std::string(variant.name)), target, before, expected);
        if (source.bytes != sourceBytes) {
            fuzzsupport::fail(g.describe(std::string(variant.name)), "wrote the source");
        }
    }

    // Band by band through a plan, in one variant per input, at most about 32 bands.
    const auto& variant = variants[g.flags % variants.size()];
    const std::int32_t bandRows =
        std::max(1 + static_cast<std::int32_t>(g.flags % 61), g.targetHeight / 32);
    std::optional<testsupport::ScopedVariant> chosen(std::in_place, variant.name);
    scaling::ScalePlan* plan =
        scaling::makeImagePlan(g.sourceWidth, g.sourceHeight, g.targetWidth, g.targetHeight,
                               g.channels, g.fraction, std::int32_t{sizeof(Sample)});
    Rows<Sample> target(g.targetWidth, g.targetHeight, g.channels, g.targetPadding,
                        g.targetBottomUp);
    const std::vector<std::uint8_t> before = target.bytes;
    for (std::int32_t first = 0; first < g.targetHeight; first += bandRows) {
        const std::int32_t rows = std::min(bandRows, g.targetHeight - first);
        const scaling::SourceRows needed = scaling::sourceRowsFor(plan, first, rows);
        scaling::SourceImageOf<Sample> held = source.source();
        held.data = source.row(needed.first);
        held.height = needed.count;
        scaling::TargetImageOf<Sample> band = target.target();
        band.data = target.row(first);
        band.height = rows;
        scaling::scaleImageRows(plan, band, held, needed.first, first);
    }
    scaling::releaseScalePlan(plan);
    expectImage(g.describe(std::string(variant.name) + " in bands of " + std::to_string(bandRows)),
                target, before, expected);
    if constexpr (sizeof(Sample) == 2) {
        expectHalfSampleStridesRefused(g, source, target);
    }
    chosen.reset();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::InputReader input(data, size);
    const Geometry g = decodeGeometry(input);
    if (g.wide) {
        fuzzImage<std::uint16_t>(g, input);
    } else {
        fuzzImage<std::uint8_t>(g, input);
    }
    return 0;
}
