// SPDX-License-Identifier: MIT
// How an image is scaled, decided once: from the sizes, the channel count, the kernel set and the
// midpoint, the form every row takes across, the form of the rows down, or the small-target route.
// A plan holds the decision; the band walk, the line scaler and the whole-image entry read it and
// decide nothing themselves.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kernels/row_kernels.hpp"
#include "plan/small_image.hpp"
#include "plan/small_plane.hpp"
#include "walk/stepping.hpp"

namespace scaling::detail {

// The sizes of a plan, a line or a whole-image scale: pixels, samples per pixel, and bytes per
// sample (1, or 2 for 16-bit samples).
struct ImageSizes {
    std::int32_t sourceWidth;
    std::int32_t sourceHeight;
    std::int32_t targetWidth;
    std::int32_t targetHeight;
    std::int32_t channels;
    std::int32_t sampleBytes;
};

// How every row is made across.
enum class Across : std::uint8_t {
    copy,         // equal widths that never blend (copiesLine): the row is its source
    decimate,     // an exact reduction by a whole stride (decimates), no column map
    doubling,     // an exact doubling (doubles), no column map
    map,          // the column map's blocks and masks, by a vector set
    periodicMap,  // the column map's one period, its masks in registers, by a vector set
    gather,       // a reduction past what the windows span: the column map's offsets and blends,
                  // a vector of pixels gathered at a time, by a vector set with gathers
    pixelMap,     // pixels of 2 or 4 samples reduced to a quarter to a half, not periodic:
                  // blocks of whole pixels permuted by place (map/pixel_map.hpp), by a vector
                  // set with the form
    perSample,    // the column map's offsets and blends, one sample at a time
    walk,         // walked across, no column map: the walking set's rows and rows past 2^31 - 1
                  // samples, which the map's 32-bit offsets cannot hold
};

// How a band's rows are made down.
enum class Down : std::uint8_t {
    copy,        // rows copied across and equal heights that never blend: the plane is a copy
    heightOnly,  // rows copied across: the set's scaleHeightOnly makes the band in one loop
    decimate,    // an exact reduction down: each target row is one source row, made once
    doubling,    // an exact doubling down: even rows made once, odd ones the mean of their two
    bandWalk,    // the band walk, from the rows it has made (band_walk.hpp)
    none,        // a line: one row, nothing down
};

// Who asks: scaleLine (its map made in chunks on the stack, so never periodic), a plan (never
// the small-target route), or a whole image (scalePlane, scaleImage).
enum class Entry : std::uint8_t { line, plan, image };

// One decision, made only by strategyOf, so its parts cannot disagree: a small target has no
// form across or down; a stride belongs to a decimation alone; the row kernels are the ones the
// form needs (the per-sample set for Across::perSample, the walking set for Across::walk).
class Strategy {
  public:
    // A plan's before it is prepared: no kernels.
    Strategy() = default;

    // Closed form, no plan (small_plane.hpp); across() and down() say nothing then.
    bool smallTarget() const { return smallTarget_; }
    Across across() const { return across_; }
    // The stride of Across::decimate (target sample i from source pixel i * stride); else 0.
    std::int64_t acrossStride() const { return acrossStride_; }
    Down down() const { return down_; }
    // The stride of Down::decimate (target row t from source row t * stride); else 0.
    std::int64_t downStride() const { return downStride_; }
    // The set the decision was made for: the variant's.
    const RowKernels& kernels() const { return *kernels_; }
    // The set every row goes through: the variant's, its per-sample set, or the walking set.
    const RowKernels& rowKernels() const { return *rowKernels_; }
    // Two rows resampled and averaged in one pass (RowKernels::resampleAveraged and its periodic,
    // gathering and pixel forms) where neither is at hand: rows through a vector set's map, of a
    // set with the form, and gathered rows.
    bool averagesInOnePass() const { return averagesInOnePass_; }

    friend Strategy strategyOf(const RowKernels& kernels, const ImageSizes& sizes,
                               const Stepping& columns, const Stepping& rows, Entry entry);

  private:
    bool smallTarget_ = false;
    Across across_ = Across::walk;
    Down down_ = Down::bandWalk;
    std::int64_t acrossStride_ = 0;
    std::int64_t downStride_ = 0;
    const RowKernels* kernels_ = nullptr;
    const RowKernels* rowKernels_ = nullptr;
    bool averagesInOnePass_ = false;
};

// The small-target route of a whole image, the first part of strategyFor's decision: a target of
// one channel at most 64 samples wide and 1024 in all, or of four channels at most 64 pixels wide
// and 1024 in all, is made faster in closed form than through a plan; the plain variant's walking
// kernels keep the band walk, against which the others are tested. Inline: such a target takes
// well under a microsecond, so even a call is worth saving.
inline bool takesSmallTargetRoute(const RowKernels& kernels, const ImageSizes& sizes) {
    return !kernels.walksAcross && (sizes.channels == 1 || sizes.channels == kSmallImageChannels) &&
           sizes.sampleBytes == 1 && isSmallTarget(sizes.targetWidth, sizes.targetHeight);
}

// The strategy for valid sizes (all at least 1, channels 1 to kMaxChannels; for a line, heights 1
// and one channel) with these kernels, from the steppings across and down (steppingOf) of the
// sizes at the midpoint: the one decision.
Strategy strategyOf(const RowKernels& kernels, const ImageSizes& sizes, const Stepping& columns,
                    const Stepping& rows, Entry entry);

// strategyOf with the steppings worked out here.
Strategy strategyFor(const RowKernels& kernels, const ImageSizes& sizes, float midpointFraction,
                     Entry entry);

// The strategy in words, after the name of its set: "AVX2 map / band walk", "SSSE3 decimate by 2
// / height only", "AVX2 small target", and for a line its form across alone ("NEON double").
std::string describe(const Strategy& strategy, std::string_view setName);

}  // namespace scaling::detail
