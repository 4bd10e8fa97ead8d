// SPDX-License-Identifier: MIT
// Target samples made one at a time: the per-sample set's rows, and the vector forms' blocks no
// shuffle can make and the row ends they leave.
// Internal linkage on purpose, as in every header of kernels/forms: each kernel file gets its own
// copy built for its instruction set, and none can stand in for another's at link time.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "kernels/forms/write_samples.hpp"
#include "map/column_map.hpp"
#include "walk/sample_mean.hpp"

namespace scaling::detail {
namespace {

// Target sample i of a row by the column map's offset and blend (both in samples, of 8 or 16
// bits).
template <typename Sample>
inline Sample resampledSample(const Sample* row, const std::uint32_t* offset,
                              const std::uint8_t* blend, std::int64_t i) {
    // blend is 0 or the channel count: an unblended sample is averaged with itself.
    return meanAs<Sample>(row[offset[i]], row[offset[i] + blend[i]]);
}

// A byte store per sample: inside the vector kernels GCC 12 warns falsely about writeSamples.
inline void resampleSamples(std::uint8_t* target, const std::uint8_t* row,
                            const std::uint32_t* offset, const std::uint8_t* blend,
                            std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) {
        target[i] = resampledSample(row, offset, blend, i);
    }
}

template <typename Sample>
inline void averageSamplesFrom(Sample* target, const Sample* a, const Sample* b, std::int64_t first,
                               std::int64_t end) {
    for (std::int64_t i = first; i < end; ++i) {
        target[i] = meanAs<Sample>(a[i], b[i]);
    }
}

// Target samples first .. end - 1 of a reduction by a whole stride of pixels of `channels`
// samples: channel c of pixel t is channel c of source pixel t * stride (target[i] =
// row[i * stride] for one channel); with kBlending also blended[i], as in resampleBlending (upper
// read before blended is written). Samples of 8 bits, eight to a store, or of 16.
template <bool kBlending, typename Sample>
inline void decimateSamples(Sample* target, const Sample* row, std::int64_t stride,
                            std::int64_t channels, std::int64_t first, std::int64_t end,
                            std::type_identity_t<const Sample>* upper,
                            std::type_identity_t<Sample>* blended) {
    if (channels == 1) {
        if constexpr (sizeof(Sample) == 1) {
            writeSamples(target, first, end, [&](std::int64_t i) { return row[i * stride]; });
        } else {
            for (std::int64_t i = first; i < end; ++i) {
                target[i] = row[i * stride];
            }
        }
    } else {
        // first and end are whole pixels: a pixel's samples copied at a time.
        const auto copyPixels = [&](auto pixelSamples) {
            constexpr std::int64_t kSamples = decltype(pixelSamples)::value;
            for (std::int64_t i = first; i < end; i += kSamples) {
                std::memcpy(target + i, row + i * stride, kSamples * sizeof(Sample));
            }
        };
        if (channels == 4) {
            copyPixels(std::integral_constant<std::int64_t, 4>{});
        } else if (channels == 2) {
            copyPixels(std::integral_constant<std::int64_t, 2>{});
        } else {
            copyPixels(std::integral_constant<std::int64_t, 3>{});
        }
    }
    if (kBlending) {
        averageSamplesFrom(blended, upper, target, first, end);
    }
}

// Target pixels 2 * first .. 2 * sourcePixels - 1 of an exact doubling of pixels of `channels`
// samples: 2i from source pixel i, 2i + 1 the average of i and i + 1, the last two the last
// source pixel; blended as in decimateSamples.
template <bool kBlending, typename Sample>
inline void doubleSamples(Sample* target, const Sample* row, std::int64_t first,
                          std::int64_t sourcePixels, std::int64_t channels,
                          std::type_identity_t<const Sample>* upper,
                          std::type_identity_t<Sample>* blended) {
    for (std::int64_t i = first; i + 1 < sourcePixels; ++i) {
        for (std::int64_t c = 0; c < channels; ++c) {
            const unsigned here = row[i * channels + c];
            target[2 * i * channels + c] = static_cast<Sample>(here);
            target[(2 * i + 1) * channels + c] = meanAs<Sample>(here, row[(i + 1) * channels + c]);
        }
    }
    for (std::int64_t c = 0; c < channels; ++c) {
        const Sample last = row[(sourcePixels - 1) * channels + c];
        target[(2 * sourcePixels - 2) * channels + c] = last;
        target[(2 * sourcePixels - 1) * channels + c] = last;
    }
    if (kBlending) {
        averageSamplesFrom(blended, upper, target, 2 * first * channels,
                           2 * sourcePixels * channels);
    }
}

// Target samples first .. end - 1 as the average of rows upper and lower, each resampled, one
// sample at a time: for the blocks no lookup makes and the row's end.
inline void averageResampledSamples(std::uint8_t* target, const std::uint8_t* upper,
                                    const std::uint8_t* lower, const ColumnMap& map,
                                    std::int64_t first, std::int64_t end) {
    for (std::int64_t i = first; i < end; ++i) {
        target[i] = meanOf(resampledSample(upper, map.offset, map.blend, i),
                           resampledSample(lower, map.offset, map.blend, i));
    }
}

}  // namespace
}  // namespace scaling::detail
