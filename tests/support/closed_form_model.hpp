// SPDX-License-Identifier: MIT
// The closed-form model: an independent model of the scalers' output, written from their closed
// form rather than from their walk across and walk down: sample t comes from floor(t * S / T),
// blends with its neighbour when (t * S) mod T reaches the midpoint, and the last T / (2S) + 1
// samples of an enlargement repeat the last source sample. It shares no code with the library.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "samples.hpp"

namespace testsupport {

// The truncated mean, of 8-bit samples or (Sample) 16-bit ones.
template <typename Sample = std::uint8_t>
inline Sample meanOf(int a, int b) {
    return static_cast<Sample>((a + b) / 2);
}

// The midpoint for a fraction, including out-of-range ones: clamped to 0..T, NaN never blends.
inline std::int64_t modelMidpoint(std::int64_t T, float fraction) {
    const double m = static_cast<double>(T) * fraction;
    if (!(m < static_cast<double>(T)))
        return T;
    if (m < 0)
        return 0;
    return static_cast<std::int64_t>(std::trunc(m));
}

inline std::int64_t modelRepeatCount(std::int64_t S, std::int64_t T) {
    return T < S ? 0 : T / (2 * S) + 1;
}

// Sample: 8 or 16 bits, the model's output of the same.
template <typename Sample>
inline std::vector<Sample> modelLine(const Sample* source, std::int64_t S, std::int64_t T,
                                     float fraction = 0.5f) {
    std::vector<Sample> out(static_cast<std::size_t>(T));
    const std::int64_t mid = modelMidpoint(T, fraction);
    const std::int64_t walked = T - modelRepeatCount(S, T);
    for (std::int64_t t = 0; t < T; ++t) {
        if (t >= walked) {
            out[t] = source[S - 1];
            continue;
        }
        const std::int64_t pos = t * S / T;
        const std::int64_t rem = t * S % T;
        const std::int64_t next = std::min(pos + 1, S - 1);
        out[t] = rem >= mid ? meanOf<Sample>(source[pos], source[next]) : source[pos];
    }
    return out;
}

// Rows of the plane are scaled across by modelLine and chosen down by the same closed form.
template <typename Sample>
inline std::vector<Sample> modelPlane(const Sample* source, std::int64_t SW, std::int64_t SH,
                                      std::int64_t TW, std::int64_t TH, float fraction = 0.5f) {
    std::vector<Sample> out(static_cast<std::size_t>(TW * TH));
    const std::int64_t mid = modelMidpoint(TH, fraction);
    const std::int64_t walked = TH - modelRepeatCount(SH, TH);
    for (std::int64_t t = 0; t < TH; ++t) {
        std::vector<Sample> row;
        if (t >= walked) {
            row = modelLine(source + (SH - 1) * SW, SW, TW, fraction);
        } else {
            const std::int64_t r = t * SH / TH;
            const std::int64_t rem = t * SH % TH;
            row = modelLine(source + r * SW, SW, TW, fraction);
            if (rem >= mid) {
                const std::vector<Sample> below =
                    modelLine(source + std::min(r + 1, SH - 1) * SW, SW, TW, fraction);
                for (std::int64_t x = 0; x < TW; ++x)
                    row[x] = meanOf<Sample>(row[x], below[x]);
            }
        }
        std::copy(row.begin(), row.end(), out.begin() + t * TW);
    }
    return out;
}

}  // namespace testsupport
