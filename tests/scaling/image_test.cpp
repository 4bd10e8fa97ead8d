// SPDX-License-Identifier: MIT
// Images with strides and 1 to 4 interleaved channels, in every variant: each channel of the
// target is the plain scaler's plane of that channel, the padding of both images is neither read
// (it differs from the pixels and would change them) nor written, and no byte past either
// image's rows is touched (they sit flush against inaccessible pages). Bands of a plan, cut at
// random and made on several threads, equal the whole image; arguments that describe no valid
// pair of images write nothing and read nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "scaling/image.hpp"
#include "support/guarded_buffer.hpp"
#include "support/image_cases.hpp"
#include "support/plane_sizes.hpp"
#include "support/samples.hpp"
#include "support/scale_checks.hpp"
#include "support/strided_image.hpp"
#include "support/variant_tests.hpp"

namespace {

using testsupport::describe;
using testsupport::Guard;
using testsupport::kLayouts;
using testsupport::Layout;
using testsupport::plainPlane;
using testsupport::PlaneSizes;
using testsupport::Samples;
using testsupport::scalesAsPlanes;
using testsupport::sizeCases;
using testsupport::StridedImage;

class ImageOfVariant : public testsupport::VariantTest {};

TEST_P(ImageOfVariant, EachChannelIsThePlainPlaneOfThatChannel) {
    std::mt19937 rng(28);
    const std::vector<PlaneSizes> cases = sizeCases();
    int next = 0;
    for (std::int32_t channels = 1; channels <= scaling::kMaxChannels; ++channels) {
        for (const PlaneSizes& s : cases) {
            // Every source layout, each with another target layout, guards before and after.
            for (std::size_t l = 0; l < std::size(kLayouts); ++l) {
                const Layout& from = kLayouts[l];
                const Layout& to = kLayouts[(l + 3 + next) % std::size(kLayouts)];
                const Guard guard = next++ % 2 == 0 ? Guard::After : Guard::Before;
                ASSERT_TRUE(scalesAsPlanes<std::uint8_t>(rng, s, channels, from, to, guard))
                    << describe(s, channels, from, to);
            }
        }
    }
}

// Odd midpoint fractions go through the same checks: the walk of every channel is the plane's.
TEST_P(ImageOfVariant, OddFractionsToo) {
    std::mt19937 rng(7);
    const float fractions[] = {0.0f, 0.25f, 0.75f, 1.0f};
    for (std::int32_t channels = 2; channels <= scaling::kMaxChannels; ++channels) {
        for (const PlaneSizes& s :
             {PlaneSizes{7, 5, 23, 11}, PlaneSizes{70, 9, 33, 4}, PlaneSizes{40, 6, 40, 6}}) {
            for (float fraction : fractions) {
                StridedImage source(s.sourceWidth, s.sourceHeight, channels, 3, false,
                                    Guard::After);
                StridedImage target(s.targetWidth, s.targetHeight, channels, 0, true, Guard::After);
                source.fillPixels(rng);
                scaling::scaleImage(target.target(), source.source(), fraction);
                for (std::int32_t c = 0; c < channels; ++c) {
                    EXPECT_EQ(target.plane(c),
                              plainPlane(source.plane(c).data(), s.sourceWidth, s.sourceHeight,
                                         s.targetWidth, s.targetHeight, fraction))
                        << channels << " channels, fraction " << fraction;
                }
            }
        }
    }
}

// Bands cut at random, each made on a thread of its own from just the source rows it names
// (held in an image of their own, flush against inaccessible pages), equal the whole image.
TEST_P(ImageOfVariant, BandsOnThreadsEqualTheWholeImage) {
    std::mt19937 rng(5);
    for (const PlaneSizes& s : {PlaneSizes{640, 48, 960, 72}, PlaneSizes{641, 97, 211, 31},
                                PlaneSizes{96, 30, 96, 45}, PlaneSizes{300, 40, 100, 20}}) {
        for (std::int32_t channels : {2, 3, 4}) {
            StridedImage source(s.sourceWidth, s.sourceHeight, channels, 7, false, Guard::After);
            source.fillPixels(rng);
            StridedImage whole(s.targetWidth, s.targetHeight, channels, 0, false, Guard::After);
            scaling::scaleImage(whole.target(), source.source(), 0.5f);

            scaling::ScalePlan* plan = scaling::makeImagePlan(
                s.sourceWidth, s.sourceHeight, s.targetWidth, s.targetHeight, channels, 0.5f);
            ASSERT_NE(plan, nullptr);
            StridedImage banded(s.targetWidth, s.targetHeight, channels, 9, true, Guard::Before);
            std::vector<std::int32_t> cuts{0};
            while (cuts.back() < s.targetHeight) {
                cuts.push_back(std::min(s.targetHeight, cuts.back() + 1 + int(rng() % 9)));
            }
            std::vector<std::thread> threads;
            for (std::size_t b = 0; b + 1 < cuts.size(); ++b) {
                threads.emplace_back([&, first = cuts[b], rows = cuts[b + 1] - cuts[b]] {
                    const scaling::SourceRows needed = scaling::sourceRowsFor(plan, first, rows);
                    StridedImage held(s.sourceWidth, needed.count, channels, 1, false,
                                      first % 2 == 0 ? Guard::After : Guard::Before);
                    for (std::int32_t y = 0; y < needed.count; ++y) {
                        std::memcpy(held.row(y), source.row(needed.first + y),
                                    std::size_t(s.sourceWidth) * channels);
                    }
                    scaling::TargetImage band = banded.target();
                    band.data = banded.row(first);
                    band.height = rows;
                    scaling::scaleImageRows(plan, band, held.source(), needed.first, first);
                });
            }
            for (std::thread& t : threads) {
                t.join();
            }
            scaling::releaseScalePlan(plan);
            for (std::int32_t c = 0; c < channels; ++c) {
                EXPECT_EQ(banded.plane(c), whole.plane(c)) << channels << " channels";
            }
            EXPECT_TRUE(banded.paddingIntact());
        }
    }
}

// Sources stored bottom-up are walked up each band, every row's source in closed form and rows
// made ahead above it: every height pair up to 16 x 16, through each form across (copies, a map,
// doubling, decimation, a far reduction) and at midpoints where rows blend often or always, into
// targets either way up; and bands of 1, 3 and 7 rows equal the whole image.
TEST_P(ImageOfVariant, SourcesBottomUpAsPlanes) {
    std::mt19937 rng(35);
    const std::pair<std::int32_t, std::int32_t> widths[] = {
        {24, 24}, {37, 23}, {20, 40}, {40, 20}, {300, 21}};
    for (const auto& [sourceWidth, targetWidth] : widths) {
        for (std::int32_t channels : {1, 3}) {
            for (float fraction : {0.5f, 0.0f}) {
                for (std::int32_t sh = 1; sh <= 16; ++sh) {
                    for (std::int32_t th = 1; th <= 16; ++th) {
                        StridedImage source(sourceWidth, sh, channels, 0, true, Guard::Before);
                        source.fillPixels(rng);
                        StridedImage target(targetWidth, th, channels, 0, (sh + th) % 2 == 0,
                                            Guard::After);
                        scaling::scaleImage(target.target(), source.source(), fraction);
                        for (std::int32_t c = 0; c < channels; ++c) {
                            ASSERT_EQ(target.plane(c),
                                      plainPlane(source.plane(c).data(), sourceWidth, sh,
                                                 targetWidth, th, fraction))
                                << sourceWidth << "x" << sh << " -> " << targetWidth << "x" << th
                                << ", " << channels << " channels, fraction " << fraction;
                        }
                    }
                }
            }
        }
    }
    for (const PlaneSizes& s : {PlaneSizes{37, 41, 23, 29}, PlaneSizes{20, 13, 40, 31},
                                PlaneSizes{24, 41, 24, 29}, PlaneSizes{24, 13, 24, 31}}) {
        StridedImage source(s.sourceWidth, s.sourceHeight, 3, 5, true, Guard::Before);
        source.fillPixels(rng);
        StridedImage whole(s.targetWidth, s.targetHeight, 3, 0, true, Guard::After);
        scaling::scaleImage(whole.target(), source.source(), 0.5f);
        scaling::ScalePlan* plan = scaling::makeImagePlan(s.sourceWidth, s.sourceHeight,
                                                          s.targetWidth, s.targetHeight, 3, 0.5f);
        ASSERT_NE(plan, nullptr);
        for (std::int32_t rows : {1, 3, 7}) {
            StridedImage banded(s.targetWidth, s.targetHeight, 3, 0, true, Guard::After);
            for (std::int32_t first = 0; first < s.targetHeight; first += rows) {
                scaling::TargetImage band = banded.target();
                band.data = banded.row(first);
                band.height = std::min(rows, s.targetHeight - first);
                scaling::scaleImageRows(plan, band, source.source(), 0, first);
            }
            for (std::int32_t c = 0; c < 3; ++c) {
                EXPECT_EQ(banded.plane(c), whole.plane(c)) << "bands of " << rows << " rows";
            }
        }
        scaling::releaseScalePlan(plan);
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, ImageOfVariant,
                         testing::ValuesIn(testsupport::variantNames(true)),
                         testsupport::variantTestName);

// Argument sets scaleImage must refuse, at either sample width from one table: each writes
// nothing (the target keeps its sentinel) and reads nothing (the source is a page that faults on
// any access, where its size allows). Strides are in bytes, so a 16-bit image adds those that
// are not a whole number of samples.
template <typename Sample>
class RefusedImages : public testing::Test {};
using SampleWidths = testing::Types<std::uint8_t, std::uint16_t>;
TYPED_TEST_SUITE(RefusedImages, SampleWidths);

TYPED_TEST(RefusedImages, WriteNothingAndReadNothing) {
    using Sample = TypeParam;
    constexpr std::ptrdiff_t kSample = sizeof(Sample);
    constexpr std::ptrdiff_t kRow = 8 * 3 * kSample;  // 8 pixels of 3 channels
    testsupport::NoAccessPage noAccess;
    const scaling::SourceImageOf<Sample> untouchable{
        reinterpret_cast<const Sample*>(noAccess.data()), 8, 4, 3, kRow};
    const Sample sentinel = static_cast<Sample>(0xA5A5);
    std::vector<Sample> samples(2048, sentinel);
    const std::vector<Sample> before = samples;
    const scaling::TargetImageOf<Sample> target{samples.data(), 8, 4, 3, kRow};
    struct Case {
        const char* what;
        scaling::TargetImageOf<Sample> target;
        scaling::SourceImageOf<Sample> source;
    };
    auto source = [&](auto change) {
        scaling::SourceImageOf<Sample> s = untouchable;
        change(s);
        return s;
    };
    auto into = [&](auto change) {
        scaling::TargetImageOf<Sample> t = target;
        change(t);
        return t;
    };
    std::vector<Case> cases = {
        {"null source", target, source([](auto& s) { s.data = nullptr; })},
        {"null target", into([](auto& t) { t.data = nullptr; }), untouchable},
        {"source width 0", target, source([](auto& s) { s.width = 0; })},
        {"target height -1", into([](auto& t) { t.height = -1; }), untouchable},
        {"0 channels", into([](auto& t) { t.channels = 0; }),
         source([](auto& s) { s.channels = 0; })},
        {"5 channels", into([](auto& t) { t.channels = 5; }),
         source([](auto& s) { s.channels = 5; })},
        {"channels differ", into([](auto& t) { t.channels = 2; }), untouchable},
        {"source stride a sample below a row", target,
         source([](auto& s) { s.stride = kRow - kSample; })},
        {"negative stride a sample below a row", target,
         source([](auto& s) { s.stride = kSample - kRow; })},
        {"target stride below a row", into([](auto& t) { t.stride = 16 * kSample; }), untouchable},
        {"most negative stride", target, source([](auto& s) { s.stride = PTRDIFF_MIN; })},
        {"rows past the address space", target,
         source([](auto& s) { s.stride = PTRDIFF_MAX / 2 + 1; })},
        {"bottom-up rows below address 0", target, source([&](auto& s) {
             s.stride = -static_cast<std::ptrdiff_t>(reinterpret_cast<std::uintptr_t>(s.data));
         })},
    };
    if (kSample == 2) {
        cases.push_back({"target stride of a row's samples, not its bytes",
                         into([](auto& t) { t.stride = 24; }), untouchable});
        cases.push_back({"source stride of half a sample more", target,
                         source([](auto& s) { s.stride = kRow + 1; })});
        cases.push_back({"target stride of half a sample more",
                         into([](auto& t) { t.stride = 2 * kRow + 1; }), untouchable});
        cases.push_back({"bottom-up stride of half a sample more", target,
                         source([](auto& s) { s.stride = -kRow - 1; })});
    }
    for (const Case& c : cases) {
        scaling::scaleImage(c.target, c.source, 0.5f);
        ASSERT_EQ(samples, before) << c.what;
    }
}

// Source and target whose rows' memory overlaps, in any arrangement, are refused.
TEST(ImageArguments, OverlappingImagesAreRefused) {
    std::vector<std::uint8_t> bytes(4096);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    }
    const std::vector<std::uint8_t> before = bytes;
    std::uint8_t* base = bytes.data() + 1024;
    const scaling::SourceImage source{base, 16, 8, 4, 64};  // bytes 1024 .. 1535
    const scaling::TargetImage overlapping[] = {
        {base, 8, 4, 4, 32},                   // the same start
        {base + 511, 4, 4, 4, 16},             // from the source's last byte on
        {base - 63, 16, 1, 4, 64},             // ends in its first row
        {base + 448, 8, 4, 4, -64},            // bottom-up, its top row in the source's last
        {base + 64 * 8 + 48, 4, 2, 4, -1024},  // bottom-up, its rows either side of the source
    };
    for (const scaling::TargetImage& target : overlapping) {
        scaling::scaleImage(target, source, 0.5f);
        ASSERT_EQ(bytes, before) << "target at " << (target.data - base);
    }
    // Flush against each other is not overlapping.
    scaling::scaleImage({base + 512, 4, 4, 4, 16}, source, 0.5f);
    EXPECT_NE(bytes, before);
}

// Bands the plan cannot make from what is given write nothing.
TEST(ImageArguments, BandsRefuseWhatThePlanDoesNotFit) {
    scaling::ScalePlan* plan = scaling::makeImagePlan(10, 10, 5, 5, 3, 0.5f);
    ASSERT_NE(plan, nullptr);
    std::vector<std::uint8_t> source(300, 1);
    std::vector<std::uint8_t> target(75, 0xA5);
    const scaling::SourceImage rows{source.data(), 10, 10, 3, 30};
    const scaling::TargetImage band{target.data(), 5, 5, 3, 15};
    const scaling::SourceRows needed = scaling::sourceRowsFor(plan, 2, 2);
    ASSERT_GT(needed.count, 0);
    struct Case {
        const char* what;
        scaling::TargetImage band;
        scaling::SourceImage source;
        std::int32_t sourceFirstRow, firstRow;
    };
    auto withRows = [&](std::int32_t height) {
        scaling::SourceImage s = rows;
        s.height = height;
        return s;
    };
    scaling::TargetImage wide = band;
    wide.width = 6;
    wide.stride = 18;
    scaling::TargetImage grey = band;
    grey.channels = 1;
    const Case cases[] = {
        {"past the last target row", band, rows, 0, 1},
        {"wrong target width", wide, rows, 0, 0},
        {"wrong channel count", grey, rows, 0, 0},
        {"source starts after the rows needed",
         {band.data, 5, 2, 3, 15},
         rows,
         needed.first + 1,
         2},
        {"source ends before the rows needed",
         {band.data, 5, 2, 3, 15},
         withRows(needed.count - 1),
         needed.first,
         2},
        {"negative source row", band, rows, -1, 0},
    };
    for (const Case& c : cases) {
        scaling::scaleImageRows(plan, c.band, c.source, c.sourceFirstRow, c.firstRow);
        for (std::uint8_t b : target) {
            ASSERT_EQ(b, 0xA5) << c.what;
        }
    }
    scaling::scaleImageRows(nullptr, band, rows, 0, 0);
    EXPECT_EQ(target, std::vector<std::uint8_t>(75, 0xA5));
    scaling::releaseScalePlan(plan);
    EXPECT_EQ(scaling::makeImagePlan(10, 10, 5, 5, 0, 0.5f), nullptr);
    EXPECT_EQ(scaling::makeImagePlan(10, 10, 5, 5, 5, 0.5f), nullptr);
}

}  // namespace
