// SPDX-License-Identifier: MIT
// The samples the vector forms make one at a time (blocks no lookup can make, row ends), for sets
// of either width. A set of 16-bit samples (Isa::Sample) maps the row's bytes: its column map
// holds an offset and a blend per byte, a sample's two bytes as two channels, so its ranges are of
// bytes, whole samples, and each sample is read at its first byte's offset and blended as 16 bits.
// Internal linkage on purpose, as in every header of kernels/forms: each kernel file gets its own
// copy built for its instruction set, and none can stand in for another's at link time.
#pragma once

#include <cstdint>
#include <cstring>

#include "kernels/forms/per_sample.hpp"
#include "map/column_map.hpp"
#include "walk/sample_mean.hpp"
#include "walk/samples_at.hpp"

namespace scaling::detail {
namespace {

// The sample type of a set: Isa::Sample where it states one, else 8 bits.
template <typename Isa>
struct SampleTypeOf {
    using type = std::uint8_t;
};
template <typename Isa>
requires requires {
    typename Isa::Sample;
}
struct SampleTypeOf<Isa> {
    using type = typename Isa::Sample;
};
template <typename Isa>
using SampleOf = typename SampleTypeOf<Isa>::type;

// Target bytes first .. end - 1 by the column map.
template <typename Sample>
inline void resampleRange(std::uint8_t* target, const std::uint8_t* row, const ColumnMap& map,
                          std::int64_t first, std::int64_t end) {
    if constexpr (sizeof(Sample) == 1) {
        resampleSamples(target + first, row, map.offset + first, map.blend + first, end - first);
    } else {
        for (std::int64_t i = first; i < end; i += 2) {
            const std::uint8_t* at = row + map.offset[i];
            *samplesAt<Sample>(target + i) =
                meanAs<Sample>(*samplesAt<Sample>(at), *samplesAt<Sample>(at + map.blend[i]));
        }
    }
}

// target = averageSamples(a, b) over bytes first .. end - 1.
template <typename Sample>
inline void averageRange(std::uint8_t* target, const std::uint8_t* a, const std::uint8_t* b,
                         std::int64_t first, std::int64_t end) {
    if constexpr (sizeof(Sample) == 1) {
        averageSamplesFrom(target, a, b, first, end);
    } else {
        averageSamplesFrom(samplesAt<Sample>(target), samplesAt<Sample>(a), samplesAt<Sample>(b),
                           first / 2, end / 2);
    }
}

// The average of rows upper and lower, each resampled, over bytes first .. end - 1.
template <typename Sample>
inline void averageResampledRange(std::uint8_t* target, const std::uint8_t* upper,
                                  const std::uint8_t* lower, const ColumnMap& map,
                                  std::int64_t first, std::int64_t end) {
    if constexpr (sizeof(Sample) == 1) {
        averageResampledSamples(target, upper, lower, map, first, end);
    } else {
        const auto resampled = [&](const std::uint8_t* row, std::int64_t i) -> unsigned {
            const std::uint8_t* at = row + map.offset[i];
            return meanAs<Sample>(*samplesAt<Sample>(at), *samplesAt<Sample>(at + map.blend[i]));
        };
        for (std::int64_t i = first; i < end; i += 2) {
            *samplesAt<Sample>(target + i) =
                meanAs<Sample>(resampled(upper, i), resampled(lower, i));
        }
    }
}

// The truncating mean of each 16-bit lane of a and b.
template <typename Word>
inline Word averageLanes16(Word a, Word b) {
    return static_cast<Word>((a & b) + (((a ^ b) >> 1) & static_cast<Word>(0x7FFF7FFF7FFF7FFFull)));
}

// decimateSamples over bytes first .. end - 1 of pixels of `channels` bytes (whole pixels).
template <typename Sample, bool kBlending>
inline void decimateRange(std::uint8_t* target, const std::uint8_t* row, std::int64_t stride,
                          std::int64_t channels, std::int64_t first, std::int64_t end,
                          const std::uint8_t* upper, std::uint8_t* blended) {
    if constexpr (sizeof(Sample) == 1) {
        decimateSamples<kBlending>(target, row, stride, channels, first, end, upper, blended);
    } else {
        decimateSamples<kBlending, Sample>(samplesAt<Sample>(target), samplesAt<Sample>(row),
                                           stride, channels / 2, first / 2, end / 2,
                                           samplesAt<Sample>(upper), samplesAt<Sample>(blended));
    }
}

// doubleSamples from source pixel `first` on, of pixels of `channels` bytes.
template <typename Sample, bool kBlending>
inline void doubleRange(std::uint8_t* target, const std::uint8_t* row, std::int64_t first,
                        std::int64_t sourcePixels, std::int64_t channels, const std::uint8_t* upper,
                        std::uint8_t* blended) {
    if constexpr (sizeof(Sample) == 1) {
        doubleSamples<kBlending>(target, row, first, sourcePixels, channels, upper, blended);
    } else {
        doubleSamples<kBlending, Sample>(samplesAt<Sample>(target), samplesAt<Sample>(row), first,
                                         sourcePixels, channels / 2, samplesAt<Sample>(upper),
                                         samplesAt<Sample>(blended));
    }
}

}  // namespace
}  // namespace scaling::detail
