// SPDX-License-Identifier: MIT
// The row operations a plane is made of, one set per variant: the vector sets (kernels/sets, one
// file per instruction set, declared in dispatch/kernel_sets.hpp); the per-sample set over the
// column map (scalar-map); and the walking set, which steps each row itself and needs no column
// map (the plain variant's plans', rows past 2^31 - 1 samples, and the public scalePlane's stack
// plan when its map cannot be had).
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>

#include "kernels/height_only.hpp"
#include "map/column_map.hpp"

namespace scaling::detail {

struct RowKernels;

const RowKernels& perSampleKernels();
const RowKernels& perSampleKernels16();

// One operation of a set, a function of type Fn: required, so it has no default, and takes only
// a function of that type (no null), so a set that leaves one out or names it wrongly does not
// compile.
template <typename Fn>
class Op {
  public:
    template <typename Given>
    requires std::same_as<Given, Fn>
    constexpr Op(Given fn) : fn_(fn) {}
    // Called as the function itself (a call through the conversion), with its own parameter
    // types: no forwarding references, which the sanitizers' builds keep on the stack.
    constexpr operator Fn() const { return fn_; }

  private:
    Fn fn_;
};

// A form a set may lack: it says which, OptionalForm(its operations) or kAbsent. No default
// either, so every set states it.
struct Absent {};
inline constexpr Absent kAbsent{};

template <typename Form>
class OptionalForm {
  public:
    constexpr explicit OptionalForm(const Form& form) : form_(form) {}
    constexpr OptionalForm(Absent) {}
    constexpr explicit operator bool() const { return form_.has_value(); }
    constexpr const Form* operator->() const { return &*form_; }

  private:
    std::optional<Form> form_;
};

using ResampleFn = void (*)(std::uint8_t* target, const std::uint8_t* row, const ColumnMap& map);
using ResampleBlendingFn = void (*)(std::uint8_t* target, const std::uint8_t* row,
                                    const ColumnMap& map, const std::uint8_t* upper,
                                    std::uint8_t* blended);
using ResampleAveragedFn = void (*)(std::uint8_t* target, const std::uint8_t* upper,
                                    const std::uint8_t* lower, const ColumnMap& map);

// Across::map, perSample and walk: target[i] for i < map.length, row[offset[i]] averaged with
// row[offset[i] + blend[i]] (blend is 0 or the channel count), through the map's blocks and masks
// (or its offsets and blends alone, !usesMasks; or walked from map.stepping, walksAcross). The
// blending form also writes blended[i] = averageSamples(upper[i], target[i]) in the same pass;
// blended may be target or upper: each sample is read before it is written.
struct MapForm {
    Op<ResampleFn> resample;
    Op<ResampleBlendingFn> resampleBlending;
};

// The average of rows upper and lower, each resampled through a vector set's map, in one pass
// (Strategy::averagesInOnePass).
struct AveragedForm {
    Op<ResampleAveragedFn> resampleAveraged;
};

// Across::periodicMap: MapForm's and AveragedForm's operations for a periodic map (map.periodic,
// no blocks or masks), a group of periods at a time.
struct PeriodicForm {
    Op<ResampleFn> resample;
    Op<ResampleBlendingFn> resampleBlending;
    Op<ResampleAveragedFn> resampleAveraged;
};

// Across::decimate: an exact reduction of pixels of 1, 2 or 4 channels, where no sample blends:
// channel c of target pixel t is channel c of source pixel t * stride (target[i] = row[i * stride]
// for one channel), stride 2 or more, for length target samples; no column map is read. The
// blending form writes blended as MapForm's does.
struct DecimateForm {
    Op<void (*)(std::uint8_t* target, const std::uint8_t* row, std::int64_t stride,
                std::int64_t channels, std::int64_t length)>
        decimate;
    Op<void (*)(std::uint8_t* target, const std::uint8_t* row, std::int64_t stride,
                std::int64_t channels, std::int64_t length, const std::uint8_t* upper,
                std::uint8_t* blended)>
        decimateBlending;
};

// Across::doubling: an exact doubling (doubles() in stepping.hpp) of pixels of 1, 2 or 4
// channels, the 2 * sourcePixels pixels from row, no column map read; blending as above.
struct DoubleForm {
    Op<void (*)(std::uint8_t* target, const std::uint8_t* row, std::int64_t sourcePixels,
                std::int64_t channels)>
        doubleRow;
    Op<void (*)(std::uint8_t* target, const std::uint8_t* row, std::int64_t sourcePixels,
                std::int64_t channels, const std::uint8_t* upper, std::uint8_t* blended)>
        doubleRowBlending;
};

// Across::gather: MapForm's and AveragedForm's operations for a reduction past what the windows
// span, through a map of offsets and blends alone (!usesMasks), a vector of pixels at a time.
struct GatherForm {
    Op<ResampleFn> resample;
    Op<ResampleBlendingFn> resampleBlending;
    Op<ResampleAveragedFn> resampleAveraged;
};

// Across::pixelMap: MapForm's and AveragedForm's operations for pixels of 2 or 4 samples through
// a map of whole-pixel blocks (fillPixelMap, map/pixel_map.hpp), a block of pixels at a time.
struct PixelMapForm {
    Op<ResampleFn> resample;
    Op<ResampleBlendingFn> resampleBlending;
    Op<ResampleAveragedFn> resampleAveraged;
};

// Whole rows: target[i] = averageSamples(a[i], b[i]) for i < length; and target[i] = source[i]
// for i < count, as fast wherever the two lie (they do not overlap).
struct RowForm {
    Op<void (*)(std::uint8_t* target, const std::uint8_t* a, const std::uint8_t* b,
                std::int64_t length)>
        average;
    Op<void (*)(std::uint8_t* target, const std::uint8_t* source, std::int64_t count)> copy;
};

// Down::heightOnly: a band of a plan scaled in height alone (height_only.hpp), its rows copied
// and averaged by the set's own row operations in one loop.
struct HeightOnlyForm {
    Op<void (*)(const HeightOnlyBand& band)> scaleHeightOnly;
};

// A kernel set: its forms, each a group of operations; the strategy (plan/strategy.hpp) picks
// only forms the set has. A new form is a member here, a generic header in kernels/forms and a
// value of the strategy.
struct RowKernels {
    BlockShape shape;  // what the column map must be built with for the map forms
    bool usesMasks;    // false for per-sample kernels, which need only offsets and blends
    MapForm map;
    OptionalForm<AveragedForm> averaged;    // absent: such rows resampled and averaged as two
    OptionalForm<PeriodicForm> periodic;    // absent: periodic rows mapped block by block
    OptionalForm<DecimateForm> decimation;  // absent: those rows resampled as any other
    OptionalForm<DoubleForm> doubling;      // absent: likewise
    OptionalForm<GatherForm> gathering;     // absent: far reductions go per sample
    OptionalForm<PixelMapForm> pixelMap;    // absent: such rows mapped sample by sample
    RowForm rows;
    // Absent in the walking set, whose plans walk such bands as any other, and so stay the
    // reference the others are tested against.
    OptionalForm<HeightOnlyForm> heightOnly;

    // The members below have defaults, which every set but the walking one keeps.

    // The set for rows this one's vector blocks cannot take (see kernelsFor). Named here, not in
    // kernelsFor, so that a build with the walking set alone has no call to the per-sample one.
    const RowKernels& (*perSample)() = &perSampleKernels;
    // True for the walking set: its map form walks across the row itself from map.stepping,
    // map.sourceLength and map.length, and reads none of the map's arrays.
    bool walksAcross = false;
    // The set for 16-bit samples (ImageSizes::sampleBytes 2): a vector set's own
    // (forms/vector_kernels16.hpp), else the per-sample set's, or for the walking set the walking
    // one's. Its operations take the rows as bytes, as every set's do, and lengths in samples, as
    // here, but for the map forms of a set that maps bytes.
    const RowKernels& (*sixteenBit)() = &perSampleKernels16;
    // True for a 16-bit vector set: its map, averaged and periodic forms take a column map of the
    // row's bytes, a sample's bytes as channels of their own (channels and lengths times the
    // sample's bytes), for the 8-bit byte lookups to pick both bytes of a sample together.
    bool mapsBytes = false;
};

// The kernels that do a row of these lengths through a column map: the given ones, or their
// per-sample set where the row is shorter than one vector block or a reduction goes past what
// the shuffle windows span (such a row would get no vector block at all, and the per-sample
// kernels do the same work without building masks).
inline const RowKernels& kernelsFor(const RowKernels& kernels, std::int64_t sourceLength,
                                    std::int64_t targetLength) {
    const bool vectorBlocks =
        targetLength >= kernels.shape.blockWidth() && sourceLength <= kMaxWindows * targetLength;
    return vectorBlocks ? kernels : kernels.perSample();
}

const RowKernels& walkingKernels();
const RowKernels& walkingKernels16();

}  // namespace scaling::detail
