// SPDX-License-Identifier: MIT
// Which form every row takes, across and down, per variant: byte equality cannot tell which path
// a case took, so the one decision (strategy.hpp) is asserted over a table of sizes, and a plan is
// checked to hold what the decision says.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "dispatch/variants.hpp"
#include "map/pixel_map.hpp"
#include "plan/scale_plan.hpp"
#include "plan/strategy.hpp"
#include "scaling/plan.hpp"
#include "support/variant_tests.hpp"

namespace {

using scaling::detail::Entry;
using scaling::detail::ImageSizes;

// What each variant's strategy reads, after its name: `vector` for the vector sets (AVX512VBMI,
// AVX2, SSSE3, NEON), `perSample` for scalar-map, `plain` for the walking set; `only` for the
// variants whose block width or windows make them differ.
struct Case {
    ImageSizes sizes;
    Entry entry;
    float midpoint;
    const char* vector;
    const char* perSample;
    const char* plain;
    std::map<std::string, const char*> only = {};

    std::string expected(const std::string& variant) const {
        if (const auto it = only.find(variant); it != only.end()) {
            return it->second;
        }
        return variant == "plain" ? plain : variant == "scalar-map" ? perSample : vector;
    }
};

// A row past 2^31 - 1 samples: the map's offsets are 32-bit.
constexpr std::int32_t kPastOffsets = 600'000'000;

const Case kCases[] = {
    {{640, 480, 640, 480, 1, 1}, Entry::plan, 0.5f, "copy / copy", "copy / copy", "copy / copy"},
    // Equal widths: the kernels' own height-only loop; the walking set keeps the band walk.
    {{640, 480, 640, 720, 1, 1},
     Entry::plan,
     0.5f,
     "copy / height only",
     "copy / height only",
     "copy / band walk"},
    // A midpoint of 0 blends every sample: equal widths are no copy.
    {{640, 480, 640, 480, 1, 1},
     Entry::plan,
     0.0f,
     "map / band walk",
     "per sample / band walk",
     "walk / band walk"},
    {{640, 480, 320, 240, 1, 1},
     Entry::plan,
     0.5f,
     "decimate by 2 / decimate by 2",
     "decimate by 2 / decimate by 2",
     "walk / decimate by 2"},
    {{640, 480, 160, 480, 4, 1},
     Entry::plan,
     0.5f,
     "decimate by 4 / band walk",
     "decimate by 4 / band walk",
     "walk / band walk"},
    // Three channels decimate only past what the map's windows span; below, 2 of every 6 samples
    // repeat within a window.
    {{640, 480, 320, 240, 3, 1},
     Entry::plan,
     0.5f,
     "periodic map / decimate by 2",
     "per sample / decimate by 2",
     "walk / decimate by 2"},
    {{800, 80, 100, 10, 3, 1},
     Entry::plan,
     0.5f,
     "decimate by 8 / decimate by 8",
     "decimate by 8 / decimate by 8",
     "walk / decimate by 8"},
    {{640, 480, 1280, 960, 1, 1},
     Entry::plan,
     0.5f,
     "double / double",
     "double / double",
     "walk / double"},
    {{320, 240, 640, 480, 2, 1},
     Entry::plan,
     0.5f,
     "double / double",
     "double / double",
     "walk / double"},
    {{320, 240, 640, 480, 3, 1},
     Entry::plan,
     0.5f,
     "map / double",
     "per sample / double",
     "walk / double"},
    {{640, 480, 960, 720, 1, 1},
     Entry::plan,
     0.5f,
     "map / band walk",
     "per sample / band walk",
     "walk / band walk"},
    // 75 %: 3 of every 4 samples, a pattern within one window.
    {{640, 480, 480, 360, 1, 1},
     Entry::plan,
     0.5f,
     "periodic map / band walk",
     "per sample / band walk",
     "walk / band walk"},
    // Rows shorter than a block go sample by sample: 30 samples are two SSSE3 or NEON blocks, less
    // than one of AVX2 or AVX-512.
    {{20, 200, 30, 300, 1, 1},
     Entry::plan,
     0.5f,
     "map / band walk",
     "per sample / band walk",
     "walk / band walk",
     {{"AVX2", "AVX2 per sample / band walk"},
      {"AVX512VBMI", "AVX512VBMI per sample / band walk"}}},
    // Pixels of 2 and 4 samples reduced to a quarter to a half go in blocks of whole pixels where
    // the set has the form (AVX-512) and the pattern does not repeat within its window (40 %
    // does, in 128 bytes, not in 16); from a half on, and three channels, through the map.
    {{1920, 1080, 806, 454, 4, 1},
     Entry::plan,
     0.5f,
     "map / band walk",
     "per sample / band walk",
     "walk / band walk",
     {{"AVX512VBMI", "AVX512VBMI pixel map / band walk"}}},
    {{1000, 100, 251, 26, 2, 1},
     Entry::plan,
     0.5f,
     "map / band walk",
     "per sample / band walk",
     "walk / band walk",
     {{"AVX512VBMI", "AVX512VBMI pixel map / band walk"}}},
    {{1920, 1080, 768, 432, 4, 1},
     Entry::plan,
     0.5f,
     "map / band walk",
     "per sample / band walk",
     "walk / band walk",
     {{"AVX512VBMI", "AVX512VBMI periodic map / band walk"}}},
    {{1000, 100, 510, 51, 4, 1},
     Entry::plan,
     0.5f,
     "map / band walk",
     "per sample / band walk",
     "walk / band walk"},
    {{1920, 1080, 806, 454, 3, 1},
     Entry::plan,
     0.5f,
     "map / band walk",
     "per sample / band walk",
     "walk / band walk"},
    // A reduction past what the windows span is gathered, a vector of pixels at a time, where
    // the set has the form (every vector set); the per-sample set goes sample by sample. A
    // thumbnail of four channels, and a line.
    {{1000, 100, 210, 21, 1, 1},
     Entry::plan,
     0.5f,
     "gather / band walk",
     "per sample / band walk",
     "walk / band walk"},
    {{1366, 768, 160, 90, 4, 1},
     Entry::plan,
     0.5f,
     "gather / band walk",
     "per sample / band walk",
     "walk / band walk"},
    {{1000, 1, 210, 1, 1, 1}, Entry::line, 0.5f, "gather", "per sample", "walk"},
    {{kPastOffsets, 1, kPastOffsets / 2 + 1, 1, 4, 1},
     Entry::plan,
     0.5f,
     "walk / band walk",
     "walk / band walk",
     "walk / band walk"},
    // Whole images of small targets in closed form; plans never, and the walking set keeps the
    // band walk.
    {{640, 480, 32, 24, 1, 1},
     Entry::image,
     0.5f,
     "small target",
     "small target",
     "walk / decimate by 20"},
    {{640, 480, 32, 24, 1, 1},
     Entry::plan,
     0.5f,
     "decimate by 20 / decimate by 20",
     "decimate by 20 / decimate by 20",
     "walk / decimate by 20"},
    // Four channels too, in a closed form of their own; two do not.
    {{640, 480, 32, 24, 4, 1},
     Entry::image,
     0.5f,
     "small target",
     "small target",
     "walk / decimate by 20"},
    {{640, 480, 32, 24, 2, 1},
     Entry::image,
     0.5f,
     "decimate by 20 / decimate by 20",
     "decimate by 20 / decimate by 20",
     "walk / decimate by 20"},
    // A line's map comes in chunks, so never periodic.
    // 16-bit samples: the vector sets' maps over the rows' bytes (periodic where a period of
    // pixels of twice the bytes fits a window) and their gathers, the per-sample set's forms on
    // scalar-map (the walking set's on plain), and no small-target route.
    {{640, 480, 480, 360, 2, 2},
     Entry::plan,
     0.5f,
     "periodic map / band walk",
     "per sample / band walk",
     "walk / band walk"},
    {{640, 480, 480, 360, 4, 2},
     Entry::plan,
     0.5f,
     "map / band walk",
     "per sample / band walk",
     "walk / band walk",
     {{"AVX512VBMI", "AVX512VBMI periodic map / band walk"}}},
    {{640, 480, 960, 720, 3, 2},
     Entry::plan,
     0.5f,
     "map / band walk",
     "per sample / band walk",
     "walk / band walk"},
    {{1366, 768, 160, 90, 1, 2},
     Entry::plan,
     0.5f,
     "gather / band walk",
     "per sample / band walk",
     "walk / band walk"},
    {{640, 480, 320, 240, 4, 2},
     Entry::plan,
     0.5f,
     "decimate by 2 / decimate by 2",
     "decimate by 2 / decimate by 2",
     "walk / decimate by 2"},
    {{320, 240, 640, 480, 1, 2},
     Entry::plan,
     0.5f,
     "double / double",
     "double / double",
     "walk / double"},
    {{640, 480, 640, 720, 3, 2},
     Entry::plan,
     0.5f,
     "copy / height only",
     "copy / height only",
     "copy / band walk"},
    {{64, 16, 32, 8, 1, 2},
     Entry::image,
     0.5f,
     "decimate by 2 / decimate by 2",
     "decimate by 2 / decimate by 2",
     "walk / decimate by 2"},
    {{640, 1, 480, 1, 1, 1}, Entry::line, 0.5f, "map", "per sample", "walk"},
    {{640, 1, 320, 1, 1, 1}, Entry::line, 0.5f, "decimate by 2", "decimate by 2", "walk"},
    {{640, 1, 1280, 1, 1, 1}, Entry::line, 0.5f, "double", "double", "walk"},
};

class Strategies : public testsupport::VariantTest {};

TEST_P(Strategies, EachCaseTakesItsForm) {
    const std::string name(variant().name);
    for (const Case& c : kCases) {
        const ImageSizes& s = c.sizes;
        const std::string expected = c.expected(name);
        const std::string want =
            expected.rfind(name + " ", 0) == 0 ? expected : name + " " + expected;
        EXPECT_EQ(scaling::detail::describeStrategy(
                      scaling::detail::strategyFor(variant().kernels(), s, c.midpoint, c.entry)),
                  want)
            << s.sourceWidth << "x" << s.sourceHeight << " to " << s.targetWidth << "x"
            << s.targetHeight << ", " << s.channels << " channels";
    }
}

TEST_P(Strategies, APlanHoldsTheDecision) {
    for (const Case& c : kCases) {
        const ImageSizes& s = c.sizes;
        if (c.entry != Entry::plan || s.sourceWidth == kPastOffsets) {
            continue;
        }
        scaling::ScalePlan* plan =
            scaling::makeImagePlan(s.sourceWidth, s.sourceHeight, s.targetWidth, s.targetHeight,
                                   s.channels, c.midpoint, s.sampleBytes);
        ASSERT_NE(plan, nullptr);
        EXPECT_EQ(scaling::detail::describeStrategy(plan->strategy),
                  scaling::detail::describeStrategy(
                      scaling::detail::strategyFor(variant().kernels(), s, c.midpoint, c.entry)));
        // The map exists exactly where rows go through it; a periodic one has no blocks.
        const auto across = plan->strategy.across();
        const bool mapped = across == scaling::detail::Across::map ||
                            across == scaling::detail::Across::periodicMap ||
                            across == scaling::detail::Across::perSample ||
                            across == scaling::detail::Across::gather ||
                            across == scaling::detail::Across::pixelMap;
        EXPECT_EQ(plan->map.offset != nullptr, mapped);
        // Pixel blocks: a block and its places per kPixelBlockBytes target samples.
        if (across == scaling::detail::Across::pixelMap) {
            EXPECT_NE(plan->map.masks, nullptr);
            EXPECT_EQ(plan->map.blockCount, scaling::detail::pixelBlockCountFor(plan->map.length));
        }
        // Gathered rows read offsets and blends alone.
        if (across == scaling::detail::Across::gather) {
            EXPECT_EQ(plan->map.masks, nullptr);
        }
        EXPECT_EQ(plan->map.periodic.outputs != 0, across == scaling::detail::Across::periodicMap);
        scaling::releaseScalePlan(plan);
    }
}

INSTANTIATE_TEST_SUITE_P(Available, Strategies, testing::ValuesIn(testsupport::variantNames(true)),
                         testsupport::variantTestName);

}  // namespace
