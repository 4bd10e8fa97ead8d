// SPDX-License-Identifier: MIT
#include "plan/strategy.hpp"

#include <climits>

#include "kernels/row_kernels.hpp"
#include "map/column_map.hpp"
#include "map/pixel_map.hpp"
#include "plan/small_plane.hpp"
#include "walk/stepping.hpp"

namespace scaling::detail {

namespace {

const char* acrossName(Across across) {
    switch (across) {
        case Across::copy:
            return "copy";
        case Across::decimate:
            return "decimate by ";
        case Across::doubling:
            return "double";
        case Across::map:
            return "map";
        case Across::periodicMap:
            return "periodic map";
        case Across::gather:
            return "gather";
        case Across::pixelMap:
            return "pixel map";
        case Across::perSample:
            return "per sample";
        case Across::walk:
            break;
    }
    return "walk";
}

const char* downName(Down down) {
    switch (down) {
        case Down::copy:
            return "copy";
        case Down::heightOnly:
            return "height only";
        case Down::decimate:
            return "decimate by ";
        case Down::doubling:
            return "double";
        case Down::bandWalk:
            return "band walk";
        case Down::none:
            break;
    }
    return "";
}

}  // namespace

Strategy strategyOf(const RowKernels& variantKernels, const ImageSizes& sizes,
                    const Stepping& columns, const Stepping& rows, Entry entry) {
    Strategy s;
    s.kernels_ = &variantKernels;
    // From here on the set of the samples' width: the variant's, or its 16-bit one.
    const RowKernels& kernels =
        sizes.sampleBytes == 2 ? variantKernels.sixteenBit() : variantKernels;
    s.rowKernels_ = &kernels;
    if (entry == Entry::image && takesSmallTargetRoute(kernels, sizes)) {
        s.smallTarget_ = true;
        return s;
    }
    const std::int64_t sourceSamples = std::int64_t{sizes.sourceWidth} * sizes.channels;
    const std::int64_t targetSamples = std::int64_t{sizes.targetWidth} * sizes.channels;
    // The decimating and doubling forms have vector loops for pixels of 1, 2 or 4 samples; rows
    // of 3 go through the map, whose lookups take any pattern, but for a reduction past what its
    // windows span, where the map would go sample by sample and decimating copies whole pixels.
    const bool decimatesPixels = sizes.channels != 3 || columns.intPart > std::int64_t{kMaxWindows};
    if (copiesLine(columns, sizes.sourceWidth, sizes.targetWidth)) {
        s.across_ = Across::copy;
    } else if (kernels.walksAcross) {
        s.across_ = Across::walk;
    } else if (sourceSamples > std::int64_t{INT32_MAX}) {
        s.across_ = Across::walk;
        s.rowKernels_ = sizes.sampleBytes == 2 ? &walkingKernels16() : &walkingKernels();
    } else if (decimatesPixels && kernels.decimation && decimates(columns)) {
        s.across_ = Across::decimate;
        s.acrossStride_ = columns.intPart;
    } else if (sizes.channels != 3 && kernels.doubling &&
               doubles(columns, sizes.sourceWidth, sizes.targetWidth)) {
        s.across_ = Across::doubling;
    } else if (kernels.gathering && sourceSamples > kMaxWindows * targetSamples) {
        s.across_ = Across::gather;
        s.averagesInOnePass_ = true;  // GatherForm has it
    } else {
        // A set that maps bytes (RowKernels::mapsBytes) has its blocks and periods in bytes.
        const std::int64_t mapUnit = kernels.mapsBytes ? sizes.sampleBytes : 1;
        const RowKernels& fitting =
            kernelsFor(kernels, sourceSamples * mapUnit, targetSamples * mapUnit);
        s.rowKernels_ = &fitting;
        if (!fitting.usesMasks) {
            s.across_ = Across::perSample;
        } else if (entry != Entry::line && fitting.periodic &&
                   periodOf(fitting.shape, sizes.sourceWidth, sizes.targetWidth,
                            sizes.channels * mapUnit)
                           .outputs != 0) {
            s.across_ = Across::periodicMap;
            s.averagesInOnePass_ = true;  // PeriodicForm has it
        } else if (entry != Entry::line && fitting.pixelMap &&
                   fitting.shape.blockWidth() == kPixelBlockBytes &&
                   takesPixelBlocks(sizes.sourceWidth, sizes.targetWidth, sizes.channels)) {
            // After the periodic map: a pattern held in registers measured faster (30, 40, 45
            // and 47 % of four channels: 0.68-0.93 of the fastest peer, against 1.03-1.10).
            s.across_ = Across::pixelMap;
            s.averagesInOnePass_ = true;  // PixelMapForm has it
        } else {
            s.across_ = Across::map;
            s.averagesInOnePass_ = static_cast<bool>(fitting.averaged);
        }
    }
    if (entry == Entry::line) {
        s.down_ = Down::none;
        return s;
    }
    if (s.across_ == Across::copy && copiesLine(rows, sizes.sourceHeight, sizes.targetHeight)) {
        s.down_ = Down::copy;
    } else if (s.across_ == Across::copy && s.rowKernels_->heightOnly) {
        s.down_ = Down::heightOnly;
    } else if (decimates(rows)) {
        s.down_ = Down::decimate;
        s.downStride_ = rows.intPart;
    } else if (doubles(rows, sizes.sourceHeight, sizes.targetHeight)) {
        s.down_ = Down::doubling;
    } else {
        s.down_ = Down::bandWalk;
    }
    return s;
}

Strategy strategyFor(const RowKernels& kernels, const ImageSizes& sizes, float midpointFraction,
                     Entry entry) {
    return strategyOf(kernels, sizes,
                      steppingOf(sizes.sourceWidth, sizes.targetWidth, midpointFraction),
                      steppingOf(sizes.sourceHeight, sizes.targetHeight, midpointFraction), entry);
}

std::string describe(const Strategy& strategy, std::string_view setName) {
    std::string text(setName);
    if (strategy.smallTarget()) {
        return text + " small target";
    }
    text += ' ';
    text += acrossName(strategy.across());
    if (strategy.across() == Across::decimate) {
        text += std::to_string(strategy.acrossStride());
    }
    if (strategy.down() != Down::none) {
        text += " / ";
        text += downName(strategy.down());
        if (strategy.down() == Down::decimate) {
            text += std::to_string(strategy.downStride());
        }
    }
    return text;
}

}  // namespace scaling::detail
