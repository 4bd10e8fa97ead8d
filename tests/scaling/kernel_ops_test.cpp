// SPDX-License-Identifier: MIT
// Every operation of every kernel set on its own, against the per-sample set: lengths from 0 to
// three blocks (for bands of rows, past three cache lines too), every alignment within a block,
// the rows flush against a guard page at either end, every channel count the operation takes; of
// 8-bit samples and, for each set with 16-bit kernels of its own, of 16-bit ones against the
// per-sample 16-bit set. A failure names the set, the width, the operation, the length and the
// alignment; a set this processor cannot run is skipped by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "dispatch/variant_table.hpp"
#include "kernels/row_kernels.hpp"
#include "map/column_map.hpp"
#include "map/pixel_map.hpp"
#include "support/guarded_buffer.hpp"
#include "support/samples.hpp"
#include "support/variant_tests.hpp"
#include "walk/stepping.hpp"

namespace {

using scaling::detail::ColumnMap;
using scaling::detail::RowKernels;
using scaling::detail::Variant;
using testsupport::Guard;
using testsupport::GuardedBuffer;
using testsupport::Samples;

// A variant's set of one sample width: bytes per sample, 1 or 2.
struct SetUnderTest {
    const Variant* variant;
    std::int64_t sampleBytes;
};

// Named in a failure by its variant and width.
void PrintTo(const SetUnderTest& set, std::ostream* out) {
    *out << set.variant->name << (set.sampleBytes == 2 ? " 16-bit" : "");
}

// Every set but the per-sample ones, which are the references.
std::vector<SetUnderTest> setsUnderTest() {
    std::vector<SetUnderTest> sets;
    const auto table = scaling::detail::variantTable();
    for (std::size_t i = 0; i < table.count; ++i) {
        const RowKernels& kernels = table.rows[i].kernels();
        if (&kernels != &scaling::detail::perSampleKernels()) {
            sets.push_back({&table.rows[i], 1});
        }
        if (&kernels.sixteenBit() != &scaling::detail::perSampleKernels16()) {
            sets.push_back({&table.rows[i], 2});
        }
    }
    return sets;
}

// The same function in both sets: a form a 16-bit set takes from the per-sample one.
template <typename Fn>
bool sameOp(const scaling::detail::Op<Fn>& a, const scaling::detail::Op<Fn>& b) {
    return static_cast<Fn>(a) == static_cast<Fn>(b);
}

// A row in a guarded buffer: flush against the guard after it, or `alignment` bytes past the guard
// before it (flush at 0), its contents put back for each placement.
struct PlacedRow {
    // Room is added only for a guard before the row. With the guard after, the buffer is exactly
    // the row's size, so its end touches the guard at alignment 0. With 10 samples and a room of
    // 16, the buffer is 26 bytes and alignments 0 to 15 all fit. The buffer must be declared
    // before `at`, which is initialised from it.
    PlacedRow(const Samples& samples, Guard guard, std::int64_t room)
        : contents(samples),
          buffer(samples.size() + static_cast<std::size_t>(guard == Guard::Before ? room : 0),
                 guard),
          at(buffer.data()) {}
    // The alignment must be below the room given to the constructor, and 0 when the guard comes
    // after the row. Earlier pointers taken from `at` are stale after this call.
    void place(std::int64_t alignment) {
        at = buffer.data() + alignment;
        std::copy(contents.begin(), contents.end(), at);
    }
    Samples now() const { return Samples(at, at + contents.size()); }
    Samples contents;
    GuardedBuffer buffer;
    std::uint8_t* at;
};

// A whole row's column map for one set's shape, as a plan makes it: of the row's bytes for a set
// that maps bytes (RowKernels::mapsBytes), of samples of sampleBytes for any other.
struct OwnedMap {
    OwnedMap(const RowKernels& kernels, std::int64_t sourcePixels, std::int64_t targetPixels,
             std::int64_t samples, float fraction, std::int64_t sampleBytes = 1) {
        const std::int64_t channels = kernels.mapsBytes ? samples * sampleBytes : samples;
        map.stepping = scaling::detail::steppingOf(sourcePixels, targetPixels, fraction);
        map.channels = channels;
        map.sourceLength = sourcePixels * channels;
        map.length = targetPixels * channels;
        map.shape = kernels.shape;
        map.usesMasks = kernels.usesMasks;
        const auto padded =
            static_cast<std::size_t>(scaling::detail::paddedLengthFor(map.length, map.shape));
        offsets.resize(padded + 1);
        blends.resize(padded + 1);
        blocks.resize(
            static_cast<std::size_t>(scaling::detail::blockCountFor(map.length, map.shape)) + 1);
        masks.resize(
            static_cast<std::size_t>(scaling::detail::maskBytesFor(map.length, map.shape)) + 1);
        map.offset = offsets.data();
        map.blend = blends.data();
        map.blocks = map.usesMasks ? blocks.data() : nullptr;
        map.masks = map.usesMasks ? masks.data() : nullptr;
        scaling::detail::Walk walk;
        scaling::detail::fillColumnMap(map, map.stepping, sourcePixels, targetPixels, walk);
        scaling::detail::findPeriod(map, targetPixels);
    }
    ColumnMap map;
    std::vector<std::uint32_t> offsets;
    std::vector<std::uint8_t> blends;
    std::vector<scaling::detail::ShuffleBlock> blocks;
    std::vector<std::uint8_t> masks;
};

// One call of an operation: its inputs in guarded rows, its target rows written.
using Call = std::function<void(const RowKernels&, std::deque<PlacedRow>& rows)>;

class KernelOps : public testing::TestWithParam<SetUnderTest> {
  protected:
    void SetUp() override {
        const Variant& v = *GetParam().variant;
        if ((v.features & ~scaling::detail::processorFeatures()) != 0) {
            GTEST_SKIP() << v.name << ": this processor lacks its instructions";
        }
    }
    std::int64_t sampleBytes() const { return GetParam().sampleBytes; }
    const RowKernels& kernels() const {
        const RowKernels& kernels = GetParam().variant->kernels();
        return sampleBytes() == 2 ? kernels.sixteenBit() : kernels;
    }
    const RowKernels& reference() const {
        return sampleBytes() == 2 ? scaling::detail::perSampleKernels16()
                                  : scaling::detail::perSampleKernels();
    }
    std::string name() const {
        return std::string(GetParam().variant->name) + (sampleBytes() == 2 ? " 16-bit" : "");
    }
    // A vector block in bytes.
    std::int64_t blockWidth() const { return kernels().shape.blockWidth(); }
    // Sizes in bytes of rows of this many samples.
    std::size_t bytes(std::int64_t samples) const {
        return static_cast<std::size_t>(samples * sampleBytes());
    }

    // Runs `call` for both sets over inputs of the given sizes (bytes) and compares the outputs
    // (the rows from index `firstOutput` on), for every alignment of a sample and guard.
    void compare(const std::string& op, std::int64_t length, const std::vector<std::size_t>& sizes,
                 std::size_t firstOutput, const Call& call) {
        const RowKernels& reference = this->reference();
        for (const Guard guard : {Guard::After, Guard::Before}) {
            std::deque<PlacedRow> expected;
            std::deque<PlacedRow> made;
            for (std::size_t r = 0; r < sizes.size(); ++r) {
                std::mt19937 rng(31 * unsigned(r) + 7);
                const Samples contents = testsupport::randomSamples(rng, sizes[r]);
                expected.emplace_back(contents, guard, blockWidth());
                made.emplace_back(contents, guard, blockWidth());
            }
            // Flush against the guard after, a row's alignment is its length's.
            const std::int64_t alignments = guard == Guard::After ? 1 : blockWidth();
            for (std::int64_t alignment = 0; alignment < alignments; alignment += sampleBytes()) {
                for (std::size_t r = 0; r < sizes.size(); ++r) {
                    expected[r].place(alignment);
                    made[r].place(alignment);
                }
                call(reference, expected);
                call(kernels(), made);
                for (std::size_t r = firstOutput; r < sizes.size(); ++r) {
                    ASSERT_EQ(made[r].now(), expected[r].now())
                        << name() << " " << op << ", length " << length << ", alignment "
                        << alignment
                        << (guard == Guard::After ? " (guard after)" : " (guard before)")
                        << ", output row " << r;
                }
            }
        }
    }
};

// Source pixels for target pixels: enlargements, a periodic reduction, a far one.
std::vector<std::int64_t> sourcesFor(std::int64_t targetPixels) {
    // For 6 target pixels this gives 5, 9 and 20 source pixels. The 1 added to the first keeps it
    // from reaching zero for a single target pixel. For targets of 1, 2 and 3 pixels the first
    // entry equals the target, so equal widths are covered too.
    return {targetPixels * 2 / 3 + 1, targetPixels * 4 / 3 + 1, targetPixels * 3 + 2};
}

TEST_P(KernelOps, ResampleThroughMapsOfEveryChannelCount) {
    for (std::int64_t channels = 1; channels <= 4; ++channels) {
        for (std::int64_t targetPixels = 1;
             targetPixels * channels * sampleBytes() <= 3 * blockWidth(); ++targetPixels) {
            for (const std::int64_t sourcePixels : sourcesFor(targetPixels)) {
                OwnedMap owned(kernels(), sourcePixels, targetPixels, channels, 0.5f,
                               sampleBytes());
                // Every other length with the source asked for ahead, as for images past the
                // cache: the loops that do it are instances of their own.
                owned.map.fetchesAhead = targetPixels % 2 == 1;
                const OwnedMap ownedReference(reference(), sourcePixels, targetPixels, channels,
                                              0.5f, sampleBytes());
                const auto source = bytes(sourcePixels * channels);
                const auto target = bytes(targetPixels * channels);
                const std::string shape = std::to_string(channels) + " channels from " +
                                          std::to_string(sourcePixels) + " pixels";
                const auto mapOf = [&](const RowKernels& k) -> const ColumnMap& {
                    return &k == &kernels() ? owned.map : ownedReference.map;
                };
                const std::int64_t length = targetPixels * channels;
                compare("resample, " + shape, length, {source, target}, 1,
                        [&](const RowKernels& k, std::deque<PlacedRow>& rows) {
                            k.map.resample(rows[1].at, rows[0].at, mapOf(k));
                        });
                compare("resampleBlending, " + shape, length, {source, target, target, target}, 1,
                        [&](const RowKernels& k, std::deque<PlacedRow>& rows) {
                            k.map.resampleBlending(rows[1].at, rows[0].at, mapOf(k), rows[2].at,
                                                   rows[3].at);
                        });
                compare("resampleBlending in place, " + shape, length, {source, target, target}, 1,
                        [&](const RowKernels& k, std::deque<PlacedRow>& rows) {
                            k.map.resampleBlending(rows[1].at, rows[0].at, mapOf(k), rows[2].at,
                                                   rows[2].at);
                        });
                // Rows 0 and 1 resampled and averaged into row 2 in one pass by the set under
                // test; the per-sample set has no such form: its rows resampled into rows 2 and 3,
                // then averaged. Row 3, scratch, is not compared.
                const auto averagedBy = [&](auto onePass) {
                    return [&, onePass](const RowKernels& k, std::deque<PlacedRow>& rows) {
                        if (&k == &kernels()) {
                            onePass(k, rows);
                        } else {
                            k.map.resample(rows[2].at, rows[0].at, mapOf(k));
                            k.map.resample(rows[3].at, rows[1].at, mapOf(k));
                            k.rows.average(rows[2].at, rows[2].at, rows[3].at, length);
                        }
                        std::fill(rows[3].at, rows[3].at + target, std::uint8_t{0});
                    };
                };
                if (kernels().averaged) {
                    compare("resampleAveraged, " + shape, length, {source, source, target, target},
                            2, averagedBy([&](const RowKernels& k, std::deque<PlacedRow>& rows) {
                                k.averaged->resampleAveraged(rows[2].at, rows[0].at, rows[1].at,
                                                             owned.map);
                            }));
                }
                if (kernels().periodic && owned.map.periodic.outputs != 0) {
                    // The periodic forms against the per-sample set's rows through its map.
                    const auto periodic = [&](const RowKernels& k) { return &k == &kernels(); };
                    compare("resamplePeriodic, " + shape, length, {source, target}, 1,
                            [&](const RowKernels& k, std::deque<PlacedRow>& rows) {
                                if (periodic(k)) {
                                    k.periodic->resample(rows[1].at, rows[0].at, owned.map);
                                } else {
                                    k.map.resample(rows[1].at, rows[0].at, mapOf(k));
                                }
                            });
                    for (const bool inPlace : {false, true}) {
                        compare(std::string("resamplePeriodicBlending") +
                                    (inPlace ? " in place, " : ", ") + shape,
                                length, {source, target, target, target}, 1,
                                [&](const RowKernels& k, std::deque<PlacedRow>& rows) {
                                    std::uint8_t* blended = inPlace ? rows[2].at : rows[3].at;
                                    if (periodic(k)) {
                                        k.periodic->resampleBlending(
                                            rows[1].at, rows[0].at, owned.map, rows[2].at, blended);
                                    } else {
                                        k.map.resampleBlending(rows[1].at, rows[0].at, mapOf(k),
                                                               rows[2].at, blended);
                                    }
                                });
                    }
                    compare("resampleAveragedPeriodic, " + shape, length,
                            {source, source, target, target}, 2,
                            averagedBy([&](const RowKernels& k, std::deque<PlacedRow>& rows) {
                                k.periodic->resampleAveraged(rows[2].at, rows[0].at, rows[1].at,
                                                             owned.map);
                            }));
                }
            }
        }
    }
}

// The pixel form through its map of whole-pixel blocks: pixels of 2 and 4 samples reduced to
// between a quarter and a half, from one block to past three (the last one partial or whole),
// blocks of two tables and of four, with the source flush against the guard (the tables' loads at
// its end) and a midpoint of 0, which blends every pixel but the last.
TEST_P(KernelOps, PixelBlocksOfTwoAndFourChannels) {
    if (!kernels().pixelMap) {
        GTEST_SKIP() << name() << " has no pixel form";
    }
    for (const std::int64_t channels : {2, 4}) {
        const std::int64_t lanes = scaling::detail::pixelsPerBlock(channels);
        for (std::int64_t targetPixels = lanes - 1; targetPixels <= 3 * lanes + 2; ++targetPixels) {
            for (const std::int64_t sourcePixels : {targetPixels * 2 + 1, targetPixels * 5 / 2 + 1,
                                                    targetPixels * 3 + 2, targetPixels * 4}) {
                for (const float fraction : {0.5f, 0.0f}) {
                    // The per-sample set's reads of the offsets and blends the pixel map is made
                    // from; the pixel map in a map of this set's shape, as a plan makes it.
                    OwnedMap owned(kernels(), sourcePixels, targetPixels, channels, fraction);
                    scaling::detail::fillPixelMap(owned.map);
                    const auto source = static_cast<std::size_t>(sourcePixels * channels);
                    const auto target = static_cast<std::size_t>(targetPixels * channels);
                    const std::string shape = std::to_string(channels) + " channels, " +
                                              std::to_string(sourcePixels) + " to " +
                                              std::to_string(targetPixels) + " pixels, fraction " +
                                              std::to_string(fraction);
                    const std::int64_t length = targetPixels * channels;
                    const auto ofSet = [&](const RowKernels& k) { return &k == &kernels(); };
                    compare("pixels, " + shape, length, {source, target}, 1,
                            [&](const RowKernels& k, std::deque<PlacedRow>& rows) {
                                if (ofSet(k)) {
                                    k.pixelMap->resample(rows[1].at, rows[0].at, owned.map);
                                } else {
                                    k.map.resample(rows[1].at, rows[0].at, owned.map);
                                }
                            });
                    for (const bool inPlace : {false, true}) {
                        compare(std::string("pixelsBlending") + (inPlace ? " in place, " : ", ") +
                                    shape,
                                length, {source, target, target, target}, 1,
                                [&](const RowKernels& k, std::deque<PlacedRow>& rows) {
                                    std::uint8_t* blended = inPlace ? rows[2].at : rows[3].at;
                                    if (ofSet(k)) {
                                        k.pixelMap->resampleBlending(
                                            rows[1].at, rows[0].at, owned.map, rows[2].at, blended);
                                    } else {
                                        k.map.resampleBlending(rows[1].at, rows[0].at, owned.map,
                                                               rows[2].at, blended);
                                    }
                                });
                    }
                    compare("pixelsAveraged, " + shape, length, {source, source, target, target}, 2,
                            [&](const RowKernels& k, std::deque<PlacedRow>& rows) {
                                if (ofSet(k)) {
                                    k.pixelMap->resampleAveraged(rows[2].at, rows[0].at, rows[1].at,
                                                                 owned.map);
                                } else {
                                    k.map.resample(rows[2].at, rows[0].at, owned.map);
                                    k.map.resample(rows[3].at, rows[1].at, owned.map);
                                    k.rows.average(rows[2].at, rows[2].at, rows[3].at, length);
                                }
                                std::fill(rows[3].at, rows[3].at + target, std::uint8_t{0});
                            });
                }
            }
        }
    }
}

// The gathering form through the per-sample map, as a plan makes it for such rows: reductions past
// what the windows span, whole or not, from one pixel to past three gathers of pixels, with the
// source flush against the guard (the words gathered at its end) and every channel count; steps
// from 4 to 45 pixels, so that a set which picks a gather's pixels from a span of the source takes
// a whole span, two halves, and none.
TEST_P(KernelOps, GatherFarReductionsOfEveryChannelCount) {
    if (!kernels().gathering) {
        GTEST_SKIP() << name() << " has no gathering form";
    }
    const RowKernels& perSample = reference();
    for (std::int64_t channels = 1; channels <= 4; ++channels) {
        for (std::int64_t targetPixels = 1; targetPixels <= 52; ++targetPixels) {
            for (const std::int64_t sourcePixels :
                 {targetPixels * 4 + 1, targetPixels * 5, targetPixels * 77 / 10 + 3,
                  targetPixels * 87 / 10 + 1, targetPixels * 13 + 12, targetPixels * 25 + 7,
                  targetPixels * 45 + 3}) {
                // The set's map as a plan makes it for such rows: of bytes for a set that maps
                // bytes, else the per-sample one; the reference's in samples.
                const OwnedMap owned(kernels().mapsBytes ? kernels() : perSample, sourcePixels,
                                     targetPixels, channels, 0.5f, sampleBytes());
                const OwnedMap ownedReference(perSample, sourcePixels, targetPixels, channels, 0.5f,
                                              sampleBytes());
                const auto source = bytes(sourcePixels * channels);
                const auto target = bytes(targetPixels * channels);
                const std::string shape = std::to_string(channels) + " channels from " +
                                          std::to_string(sourcePixels) + " pixels";
                const std::int64_t length = targetPixels * channels;
                const auto ofSet = [&](const RowKernels& k) { return &k == &kernels(); };
                compare("gather, " + shape, length, {source, target}, 1,
                        [&](const RowKernels& k, std::deque<PlacedRow>& rows) {
                            if (ofSet(k)) {
                                k.gathering->resample(rows[1].at, rows[0].at, owned.map);
                            } else {
                                k.map.resample(rows[1].at, rows[0].at, ownedReference.map);
                            }
                        });
                for (const bool inPlace : {false, true}) {
                    compare(
                        std::string("gatherBlending") + (inPlace ? " in place, " : ", ") + shape,
                        length, {source, target, target, target}, 1,
                        [&](const RowKernels& k, std::deque<PlacedRow>& rows) {
                            std::uint8_t* blended = inPlace ? rows[2].at : rows[3].at;
                            if (ofSet(k)) {
                                k.gathering->resampleBlending(rows[1].at, rows[0].at, owned.map,
                                                              rows[2].at, blended);
                            } else {
                                k.map.resampleBlending(rows[1].at, rows[0].at, ownedReference.map,
                                                       rows[2].at, blended);
                            }
                        });
                }
                // Rows 0 and 1 gathered and averaged into row 2 in one pass, against the
                // per-sample set's two rows (row 3, scratch, not compared) and their average.
                compare("gatherAveraged, " + shape, length, {source, source, target, target}, 2,
                        [&](const RowKernels& k, std::deque<PlacedRow>& rows) {
                            if (ofSet(k)) {
                                k.gathering->resampleAveraged(rows[2].at, rows[0].at, rows[1].at,
                                                              owned.map);
                            } else {
                                k.map.resample(rows[2].at, rows[0].at, ownedReference.map);
                                k.map.resample(rows[3].at, rows[1].at, ownedReference.map);
                                k.rows.average(rows[2].at, rows[2].at, rows[3].at, length);
                            }
                            std::fill(rows[3].at, rows[3].at + target, std::uint8_t{0});
                        });
            }
        }
    }
}

TEST_P(KernelOps, DecimateAndDoubleOfOneTwoAndFourChannels) {
    if (!kernels().decimation || !kernels().doubling) {
        GTEST_SKIP() << name() << " has no decimating or doubling form";
    }
    if (sameOp(kernels().decimation->decimate, reference().decimation->decimate)) {
        GTEST_SKIP() << name() << " decimates and doubles by the per-sample set";
    }
    for (const std::int64_t channels : {1, 2, 4}) {
        for (std::int64_t pixels = 0; pixels * channels * sampleBytes() <= 3 * blockWidth();
             ++pixels) {
            const auto target = bytes(pixels * channels);
            const std::int64_t length = pixels * channels;
            for (const std::int64_t stride : {2, 3, 4, 5}) {
                const std::string shape =
                    std::to_string(channels) + " channels by " + std::to_string(stride);
                const auto source = target * static_cast<std::size_t>(stride);
                compare("decimate, " + shape, length, {source, target}, 1,
                        [&](const RowKernels& k, std::deque<PlacedRow>& rows) {
                            k.decimation->decimate(rows[1].at, rows[0].at, stride, channels,
                                                   length);
                        });
                compare("decimateBlending, " + shape, length, {source, target, target, target}, 1,
                        [&](const RowKernels& k, std::deque<PlacedRow>& rows) {
                            k.decimation->decimateBlending(rows[1].at, rows[0].at, stride, channels,
                                                           length, rows[2].at, rows[3].at);
                        });
                compare("decimateBlending in place, " + shape, length, {source, target, target}, 1,
                        [&](const RowKernels& k, std::deque<PlacedRow>& rows) {
                            k.decimation->decimateBlending(rows[1].at, rows[0].at, stride, channels,
                                                           length, rows[2].at, rows[2].at);
                        });
            }
            if (pixels == 0) {
                continue;  // a doubling has a source pixel at least
            }
            const std::string shape = std::to_string(channels) + " channels";
            compare("doubleRow, " + shape, length, {target, 2 * target}, 1,
                    [&](const RowKernels& k, std::deque<PlacedRow>& rows) {
                        k.doubling->doubleRow(rows[1].at, rows[0].at, pixels, channels);
                    });
            compare("doubleRowBlending, " + shape, length,
                    {target, 2 * target, 2 * target, 2 * target}, 1,
                    [&](const RowKernels& k, std::deque<PlacedRow>& rows) {
                        k.doubling->doubleRowBlending(rows[1].at, rows[0].at, pixels, channels,
                                                      rows[2].at, rows[3].at);
                    });
        }
    }
}

TEST_P(KernelOps, AverageAndCopy) {
    for (std::int64_t length = 0; length * sampleBytes() <= 3 * blockWidth(); ++length) {
        const auto n = bytes(length);
        compare("average", length, {n, n, n}, 2,
                [&](const RowKernels& k, std::deque<PlacedRow>& rows) {
                    k.rows.average(rows[2].at, rows[0].at, rows[1].at, length);
                });
        compare("average in place", length, {n, n}, 0,
                [&](const RowKernels& k, std::deque<PlacedRow>& rows) {
                    k.rows.average(rows[0].at, rows[0].at, rows[1].at, length);
                });
        compare("copy", length, {n, n}, 1, [&](const RowKernels& k, std::deque<PlacedRow>& rows) {
            k.rows.copy(rows[1].at, rows[0].at, length);
        });
    }
}

// A band of rows 1 .. end of planes scaled in height alone: it starts on a blended row, and the
// enlargement ends on a row past the walk. Rows long enough for whole cache lines and stored past
// the cache as well as through it, top-down and bottom-up (walked down or up), each against the
// per-sample set.
TEST_P(KernelOps, HeightOnlyBands) {
    if (!kernels().heightOnly) {
        GTEST_SKIP() << name() << " walks such bands as any other";
    }
    if (sameOp(kernels().heightOnly->scaleHeightOnly, reference().heightOnly->scaleHeightOnly)) {
        GTEST_SKIP() << name() << " scales such bands by the per-sample set";
    }
    using scaling::detail::HeightOnlyBand;
    const std::int64_t longest = std::max<std::int64_t>(3 * blockWidth(), 3 * 64 + 5);
    const std::pair<std::int64_t, std::int64_t> heights[] = {{3, 5}, {5, 3}};
    for (const auto& [sourceHeight, targetHeight] : heights) {
        const scaling::detail::Stepping rows =
            scaling::detail::steppingOf(sourceHeight, targetHeight, 0.5f);
        scaling::detail::Walk walk;
        scaling::detail::advance(rows, targetHeight, walk);
        for (std::int64_t length = 0; length * sampleBytes() <= longest; ++length) {
            const auto n = bytes(length);
            const auto bandRows = static_cast<std::size_t>(targetHeight - 1);
            for (const bool streams : {false, true}) {
                for (const bool bottomUp : {false, true}) {
                    // Bottom-up targets made from the last row up too, as the band walk asks.
                    const bool up = bottomUp && length % 2 == 1;
                    const std::string shape = std::to_string(sourceHeight) + " to " +
                                              std::to_string(targetHeight) + " rows" +
                                              (streams ? ", streamed" : "") +
                                              (bottomUp ? ", bottom-up" : "") + (up ? ", up" : "");
                    compare("scaleHeightOnly, " + shape, length,
                            {n * static_cast<std::size_t>(sourceHeight), n * bandRows}, 1,
                            [&](const RowKernels& k, std::deque<PlacedRow>& planes) {
                                const std::int64_t last = std::int64_t(bandRows) - 1;
                                HeightOnlyBand band{};
                                const auto stride = static_cast<std::int64_t>(n);
                                band.target = planes[1].at + (bottomUp ? last * stride : 0);
                                band.targetStride = bottomUp ? -stride : stride;
                                band.source = planes[0].at + walk.s * stride;
                                band.sourceStride = stride;
                                band.rowSamples = length;
                                band.rows = rows;
                                band.sourceHeight = sourceHeight;
                                band.targetHeight = targetHeight;
                                band.walk = walk;
                                band.endRow = targetHeight;
                                band.streams = streams;
                                band.up = up;
                                k.heightOnly->scaleHeightOnly(band);
                            });
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EverySet, KernelOps, testing::ValuesIn(setsUnderTest()),
                         [](const testing::TestParamInfo<SetUnderTest>& info) {
                             return testsupport::testNameOf(info.param.variant->name) +
                                    (info.param.sampleBytes == 2 ? "_16bit" : "");
                         });

}  // namespace
