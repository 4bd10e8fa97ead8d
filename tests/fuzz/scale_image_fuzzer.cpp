// SPDX-License-Identifier: MIT
// Fuzzes scaleImage and the image plans: sizes, channel count, sample width (8 or 16 bits), both
// images' row padding and row order, the fraction and the samples come from the input. Every
// variant must make each channel exactly as the plain scaler makes that channel's plane, leave
// the target's padding and the source alone, and so must the image made band by band; refused
// arguments touch nothing.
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

// Turns one fuzz input into a scaling job on interleaved channels and checks the results against a
// reference that the plain plane scaler makes channel by channel. decodeGeometry reads the header,
// and a geometry that is refused goes to every variant with pointers to pages that fault.
// Otherwise Rows holds the source and each target, and expectImage compares a target's samples and
// padding with what they should be. Each variant first makes the whole image in one call, then one
// variant makes it again in bands through a plan. A failed check aborts the process, so nothing
// after it runs.
constexpr std::int32_t kMaxSide = 4096;
// Keeps one execution fast: larger images are cut down to this many samples.
constexpr std::int64_t kMaxSamples = std::int64_t{1} << 19;
constexpr std::uint8_t kPadding = 0xC3;

// An image's rows of samples of type Sample in a heap buffer of exactly the bytes they span, so
// AddressSanitizer flags any access past them; the bytes between rows hold kPadding. Padding is
// in samples, so 16-bit rows stay aligned as their samples.
template <typename Sample>
struct Rows {
    std::int32_t width, height, channels;
    std::int64_t pitch;  // |stride| in samples
    bool bottomUp;
    std::vector<Sample> samples;

    Rows(std::int32_t w, std::int32_t h, std::int32_t c, std::int64_t padding, bool up)
        : width(w),
          height(h),
          channels(c),
          pitch(std::int64_t{w} * c + padding),
          bottomUp(up),
          samples(static_cast<std::size_t>(pitch * (h - 1) + std::int64_t{w} * c),
                  static_cast<Sample>(kPadding * (sizeof(Sample) == 2 ? 0x0101 : 1))) {}
    std::int64_t stride() const {
        return (bottomUp ? -pitch : pitch) * static_cast<std::int64_t>(sizeof(Sample));
    }
    Sample* row(std::int32_t r) {
        return samples.data() + (bottomUp ? pitch * (height - 1 - r) : pitch * r);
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
    unsigned flags;  // the variant and band height of the banded pass; bit 7: 16-bit samples

    bool sixteenBit() const { return (flags & 0x80) != 0; }
    bool valid() const {
        return PlaneSizes::valid() && channels >= 1 && channels <= scaling::kMaxChannels;
    }
    std::string describe(const std::string& variant) const {
        char text[240];
        std::snprintf(text, sizeof text,
                      "%s scaleImage(%dx%d pad %lld%s -> %dx%d pad %lld%s, %d channels of %d "
                      "bits, fraction %a, flags %u)",
                      variant.c_str(), sourceWidth, sourceHeight,
                      static_cast<long long>(sourcePadding), sourceBottomUp ? " up" : "",
                      targetWidth, targetHeight, static_cast<long long>(targetPadding),
                      targetBottomUp ? " up" : "", channels, sixteenBit() ? 16 : 8,
                      static_cast<double>(fraction), flags);
        return text;
    }
};

// Sizes below 1 pass through unchanged and so still reach the refusal. Taking at least 1 channel
// keeps the divisor above 0 when the count is 0. A 4096 x 4096 image of 4 channels has 16384
// samples a row and is cut to 524288 / 16384 = 32 rows.
std::int32_t boundedHeight(std::int32_t width, std::int32_t height, std::int32_t channels) {
    const std::int64_t samples = std::int64_t{width} * std::max(channels, 1);
    if (width >= 1 && height >= 1 && samples * height > kMaxSamples) {
        return static_cast<std::int32_t>(std::max<std::int64_t>(1, kMaxSamples / samples));
    }
    return height;
}

// The order of the reads is the input format: 8 bytes of sizes, 1 of channels, 4 of layouts, 4 of
// fraction and 1 of flags, so the samples start at byte 18. Reordering them changes what saved
// inputs mean. The heights are bounded last because their limit depends on the channel count.
Geometry decodeGeometry(fuzzsupport::InputReader& input) {
    Geometry g{};
    static_cast<testsupport::PlaneSizes&>(g) = fuzzsupport::decodeSizes(input, kMaxSide);
    g.channels = input.u8() % 6;  // 0 and 5 are refused
    // Padding 0 .. 4096 samples; the top bit stores the rows bottom-up.
    const std::uint16_t sourceLayout = input.u16();
    const std::uint16_t targetLayout = input.u16();
    g.sourcePadding = (sourceLayout & 0x7fff) % 4097;
    g.sourceBottomUp = (sourceLayout & 0x8000) != 0;
    g.targetPadding = (targetLayout & 0x7fff) % 4097;
    g.targetBottomUp = (targetLayout & 0x8000) != 0;
    g.fraction = input.fraction();
    g.flags = input.u8();
    g.sourceHeight = boundedHeight(g.sourceWidth, g.sourceHeight, g.channels);
    g.targetHeight = boundedHeight(g.targetWidth, g.targetHeight, g.channels);
    return g;
}

template <typename Sample>
void expectImage(const std::string& call, Rows<Sample>& target, const std::vector<Sample>& before,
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
    const std::int64_t rowSamples = std::int64_t{target.width} * target.channels;
    for (std::size_t i = 0; i < target.samples.size(); ++i) {
        if (static_cast<std::int64_t>(i) % target.pitch >= rowSamples &&
            target.samples[i] != before[i]) {
            fuzzsupport::fail(call, "wrote the target's padding at sample " + std::to_string(i));
        }
    }
}

// Every variant, then one in bands, against the plain scaler's planes.
template <typename Sample>
void scaleEveryWay(const Geometry& g, fuzzsupport::InputReader& input) {
    const auto& variants = scaling::detail::availableVariants();
    Rows<Sample> source(g.sourceWidth, g.sourceHeight, g.channels, g.sourcePadding,
                        g.sourceBottomUp);
    // A 16-bit sample's two bytes from the input, mixed with a fixed sequence: the input's bytes
    // repeat, and repeated or counting bytes make the halves of a 16-bit blend carry alike, which
    // would hide a blend of the wrong width.
    std::uint32_t state = 0x2545F491u;
    for (std::int32_t y = 0; y < g.sourceHeight; ++y) {
        Sample* row = source.row(y);
        const std::size_t count = static_cast<std::size_t>(g.sourceWidth) * g.channels;
        input.fillSamples(reinterpret_cast<std::uint8_t*>(row), count * sizeof(Sample));
        for (std::size_t i = 0; sizeof(Sample) == 2 && i < count; ++i) {
            state = state * 1664525u + 1013904223u;
            row[i] = static_cast<Sample>(row[i] ^ (state >> 16));
        }
    }
    const std::vector<Sample> sourceSamples = source.samples;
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
        const std::vector<Sample> before = target.samples;
        const testsupport::ScopedVariant chosen(variant.name);
        scaling::scaleImage(target.target(), source.source(), g.fraction);
        expectImage(g.describe(std::string(variant.name)), target, before, expected);
        if (source.samples != sourceSamples) {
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
                               g.channels, g.fraction, sizeof(Sample));
    Rows<Sample> target(g.targetWidth, g.targetHeight, g.channels, g.targetPadding,
                        g.targetBottomUp);
    const std::vector<Sample> before = target.samples;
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
    chosen.reset();
    expectImage(g.describe(std::string(variant.name) + " in bands of " + std::to_string(bandRows)),
                target, before, expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::InputReader input(data, size);
    const Geometry g = decodeGeometry(input);

    if (!g.valid()) {
        // Refused before anything is touched: both images lie in pages that fault on any access.
        static testsupport::NoAccessPage source, target;
        for (const auto& variant : scaling::detail::availableVariants()) {
            const testsupport::ScopedVariant chosen(variant.name);
            scaling::scaleImage({target.data(), g.targetWidth, g.targetHeight, g.channels, 0},
                                {source.data(), g.sourceWidth, g.sourceHeight, g.channels, 0},
                                g.fraction);
        }
        return 0;
    }
    if (g.sixteenBit()) {
        scaleEveryWay<std::uint16_t>(g, input);
    } else {
        scaleEveryWay<std::uint8_t>(g, input);
    }
    return 0;
}
