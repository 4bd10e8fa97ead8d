// SPDX-License-Identifier: MIT
#include "plan/small_plane.hpp"

#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kernels/forms/write_samples.hpp"
#include "plan/small_rows.hpp"
#include "walk/sample_mean.hpp"
#include "walk/stepping.hpp"

namespace scaling::detail {

namespace {

#if defined(__SSE2__)

// Eight target columns at a time, each from a pair of neighbouring source samples read as one
// 16-bit word: the pair's offset in the row and a weight for each of its samples. The weights sum
// to 2: 1 and 1 where the column blends with the next, 2 and 0 where it does not, and 0 and 2 for
// the last source column, whose pair starts one before it so as not to read past the row. So
// every column is (first * weight + second * weight) / 2, without a branch or a lookup per sample.
// As the word is first + 256 * second, that sum is word * w1 + (word >> 8) * (w2 - 256 * w1) in
// 16-bit lanes, which wrap but end on the sum itself (below 512): the kept weights, one mask the
// fewer. Needs a source of at least 2 columns.
constexpr std::int32_t kLanes = 8;

struct SamplePairs {
    alignas(16) std::int16_t wordWeight[kSmallTargetWidth];    // w1
    alignas(16) std::int16_t secondWeight[kSmallTargetWidth];  // w2 - 256 * w1
    std::int32_t offset[kSmallTargetWidth];
    // Every column is the first sample of its pair (none blends, none is the last source column,
    // as in every exact reduction): the weights can be left out.
    bool firstSamples = true;
};

// The pairs of the columns the walk across gives, and past targetWidth up to the lanes that the
// last group reads the first pair again, so that a short group reads inside the row too. Only
// the columns at the end can stand on the last source column: they are found from there, not
// checked for in the walk.
void pairColumns(const Stepping& step, std::int32_t sourceWidth, std::int32_t targetWidth,
                 SamplePairs& pairs) {
    Walk walk;
    bool blendsAny = false;
    for (; walk.t < step.count; advance(step, targetWidth, walk)) {
        const bool blend = blends(step, walk, sourceWidth);
        pairs.offset[walk.t] = static_cast<std::int32_t>(walk.s);
        pairs.wordWeight[walk.t] = static_cast<std::int16_t>(blend ? 1 : 2);
        pairs.secondWeight[walk.t] = static_cast<std::int16_t>(blend ? 1 - 256 : -512);
        blendsAny = blendsAny || blend;
    }
    const std::int32_t lanesRead = targetWidth % kLanes > kLanes / 2 ? kLanes : kLanes / 2;
    const std::int32_t padded = (targetWidth + lanesRead - 1) & -lanesRead;
    for (std::int32_t t = static_cast<std::int32_t>(step.count); t < padded; ++t) {
        pairs.offset[t] = static_cast<std::int32_t>(t < targetWidth ? walk.s : 0);
        pairs.wordWeight[t] = 2;
        pairs.secondWeight[t] = -512;
    }
    bool onLast = false;
    for (std::int32_t t = targetWidth - 1; t >= 0 && pairs.offset[t] == sourceWidth - 1; --t) {
        pairs.offset[t] = sourceWidth - 2;
        pairs.wordWeight[t] = 0;
        pairs.secondWeight[t] = 2;
        onLast = true;
    }
    pairs.firstSamples = !blendsAny && !onLast;
}

inline int pairAt(const std::uint8_t* sample) {
    std::uint16_t pair;
    std::memcpy(&pair, sample, sizeof pair);
    return pair;
}

// The pairs at offsets offset[0 ..] of a row, the first sample in the low byte.
template <std::size_t... Lane>
inline __m128i gatherPairs(const std::uint8_t* row, const std::int64_t* offset,
                           std::index_sequence<Lane...>) {
    __m128i words = _mm_setzero_si128();
    ((words = _mm_insert_epi16(words, pairAt(row + offset[Lane]), Lane)), ...);
    return words;
}

// Columns x .. x + Lanes - 1 of a row resampled across, in 16-bit lanes, from their offsets.
template <std::size_t Lanes, bool FirstSamples>
inline __m128i resampleAcross(const std::uint8_t* row, const SamplePairs& pairs,
                              const std::int64_t* offset, std::int32_t x) {
    const __m128i words = gatherPairs(row, offset, std::make_index_sequence<Lanes>());
    if constexpr (FirstSamples) {
        return _mm_and_si128(words, _mm_set1_epi16(0xff));
    }
    const __m128i wordWeight =
        _mm_load_si128(reinterpret_cast<const __m128i*>(pairs.wordWeight + x));
    const __m128i secondWeight =
        _mm_load_si128(reinterpret_cast<const __m128i*>(pairs.secondWeight + x));
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(words, wordWeight),
                                        _mm_mullo_epi16(_mm_srli_epi16(words, 8), secondWeight)),
                          1);
}

// One target row: where it is written and the source rows it is made from (lower is upper where
// the row does not blend).
struct TargetRow {
    std::uint8_t* target;
    const std::uint8_t* upper;
    const std::uint8_t* lower;
};

// Target columns x .. x + Lanes - 1 of a row in the low bytes: each source row resampled across
// first, then the two averaged where they differ, the plain order.
template <std::size_t Lanes, bool FirstSamples, bool TwoRows>
inline __m128i targetGroup(const TargetRow& row, const SamplePairs& pairs,
                           const std::int64_t* offset, std::int32_t x) {
    __m128i samples = resampleAcross<Lanes, FirstSamples>(row.upper, pairs, offset, x);
    if constexpr (TwoRows) {
        samples = _mm_srli_epi16(_mm_add_epi16(samples, resampleAcross<Lanes, FirstSamples>(
                                                            row.lower, pairs, offset, x)),
                                 1);
    }
    return _mm_packus_epi16(samples, samples);
}

// Columns x .. x + Lanes - 1 of target rows a and, unless SourceRowsB is 0, b (each made from
// that many source rows): put(target, group) stores them. The offsets are read once into a local
// copy for both rows, as the byte stores of a row could alias the table and have them read again.
template <std::size_t Lanes, bool FirstSamples, int SourceRowsA, int SourceRowsB, typename Put>
inline void writeGroups(const TargetRow& a, const TargetRow& b, const SamplePairs& pairs,
                        std::int32_t x, Put put) {
    std::int64_t offset[Lanes];
    for (std::size_t k = 0; k < Lanes; ++k) {
        offset[k] = pairs.offset[x + k];
    }
    const __m128i groupA = targetGroup<Lanes, FirstSamples, SourceRowsA == 2>(a, pairs, offset, x);
    if constexpr (SourceRowsB != 0) {
        const __m128i groupB =
            targetGroup<Lanes, FirstSamples, SourceRowsB == 2>(b, pairs, offset, x);
        put(b.target + x, groupB);
    }
    put(a.target + x, groupA);
}

// Target rows a and, unless SourceRowsB is 0, b: the rows go two at a time, so that each group
// of offsets is read once for both.
template <bool FirstSamples, int SourceRowsA, int SourceRowsB>
void writePairedRows(const TargetRow& a, const TargetRow& b, const SamplePairs& pairs,
                     std::int32_t targetWidth) {
    std::int32_t x = 0;
    for (; x + kLanes <= targetWidth; x += kLanes) {
        writeGroups<kLanes, FirstSamples, SourceRowsA, SourceRowsB>(
            a, b, pairs, x, [](std::uint8_t* target, __m128i group) {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(target), group);
            });
    }
    const std::int32_t left = targetWidth - x;
    if (left == 0) {
        return;
    }
    // A short group, of only the lanes it needs where four do (widths of a multiple of 4, as the
    // viewer makes, end on one of four).
    const auto putLeft = [left](std::uint8_t* target, __m128i group) {
        alignas(8) std::uint8_t bytes[kLanes];
        _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes), group);
        for (std::int32_t k = 0; k < left; ++k) {
            target[k] = bytes[k];
        }
    };
    if (left == kLanes / 2) {
        writeGroups<kLanes / 2, FirstSamples, SourceRowsA, SourceRowsB>(
            a, b, pairs, x, [](std::uint8_t* target, __m128i group) {
                const std::int32_t four = _mm_cvtsi128_si32(group);
                std::memcpy(target, &four, sizeof four);
            });
    } else if (left < kLanes / 2) {
        writeGroups<kLanes / 2, FirstSamples, SourceRowsA, SourceRowsB>(a, b, pairs, x, putLeft);
    } else {
        writeGroups<kLanes, FirstSamples, SourceRowsA, SourceRowsB>(a, b, pairs, x, putLeft);
    }
}

// Every target row, two at a time as the walk down hands them, each pair by how many source rows
// each of the two is made from.
template <bool FirstSamples>
void writeAllPairedRows(std::uint8_t* target, std::int64_t targetStride, const std::uint8_t* source,
                        std::int64_t sourceStride, std::int32_t sourceHeight,
                        std::int32_t targetHeight, float midpointFraction, const SamplePairs& pairs,
                        std::int32_t targetWidth) {
    TargetRow pending{};
    bool hasPending = false;
    walkSmallRows(
        target, targetStride, source, sourceStride, sourceHeight, targetHeight, midpointFraction,
        [&](std::uint8_t* rowTarget, const std::uint8_t* upper, const std::uint8_t* lower) {
            const TargetRow row{rowTarget, upper, lower};
            if (!hasPending) {
                pending = row;
                hasPending = true;
                return;
            }
            hasPending = false;
            const int kind = (pending.upper != pending.lower) * 2 + (upper != lower);
            if (kind == 0) {
                writePairedRows<FirstSamples, 1, 1>(pending, row, pairs, targetWidth);
            } else if (kind == 1) {
                writePairedRows<FirstSamples, 1, 2>(pending, row, pairs, targetWidth);
            } else if (kind == 2) {
                writePairedRows<FirstSamples, 2, 1>(pending, row, pairs, targetWidth);
            } else {
                writePairedRows<FirstSamples, 2, 2>(pending, row, pairs, targetWidth);
            }
        });
    if (hasPending) {
        if (pending.upper == pending.lower) {
            writePairedRows<FirstSamples, 1, 0>(pending, pending, pairs, targetWidth);
        } else {
            writePairedRows<FirstSamples, 2, 0>(pending, pending, pairs, targetWidth);
        }
    }
}

// The truncating average of every byte, meanOf in sixteen lanes.
inline __m128i meanOfBytes(__m128i a, __m128i b) {
    return _mm_add_epi8(_mm_and_si128(a, b),
                        _mm_and_si128(_mm_srli_epi16(_mm_xor_si128(a, b), 1), _mm_set1_epi8(0x7f)));
}

// The even bytes of the 16 at `at`, in 16 bits each.
inline __m128i evenBytes(const std::uint8_t* at) {
    return _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)),
                         _mm_set1_epi16(0xff));
}

// An exact halving (decimates by 2: target column t is source column 2t, nothing blends):
// sixteen columns from two 16-byte loads, their even bytes kept, then eight from one, the rest one
// sample at a time. The source is twice the target's width, so a group's loads end on the last
// sample it takes or the one after, inside the row. No pairs are made: the pattern needs none.
template <bool TwoRows>
void writeHalvedRow(std::uint8_t* target, const std::uint8_t* upper, const std::uint8_t* lower,
                    std::int32_t targetWidth) {
    const auto sixteen = [](const std::uint8_t* row, std::int32_t x) {
        return _mm_packus_epi16(evenBytes(row + 2 * x), evenBytes(row + 2 * x + 16));
    };
    const auto eight = [](const std::uint8_t* row, std::int32_t x) {
        const __m128i even = evenBytes(row + 2 * x);
        return _mm_packus_epi16(even, even);
    };
    std::int32_t x = 0;
    for (; x + 16 <= targetWidth; x += 16) {
        __m128i samples = sixteen(upper, x);
        if constexpr (TwoRows) {
            samples = meanOfBytes(samples, sixteen(lower, x));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + x), samples);
    }
    if (x + 8 <= targetWidth) {
        __m128i samples = eight(upper, x);
        if constexpr (TwoRows) {
            samples = meanOfBytes(samples, eight(lower, x));
        }
        _mm_storel_epi64(reinterpret_cast<__m128i*>(target + x), samples);
        x += 8;
    }
    for (; x < targetWidth; ++x) {
        target[x] = TwoRows ? meanOf(upper[2 * x], lower[2 * x]) : upper[2 * x];
    }
}

#endif

// Per target column its source column and blend partner, as the plain scaler's walk gives them:
// the next column, or the column itself where the step does not blend; the repeated columns at
// the end take the last one. For what the paired rows do not take: narrow rows, a source of one
// column, and processors without SSE2.
struct SmallColumns {
    std::int32_t position[kSmallTargetWidth];
    std::int32_t next[kSmallTargetWidth];
    bool blend = false;  // some column blends with the next
};

void walkColumns(const Stepping& step, std::int64_t sourceLength, std::int64_t targetLength,
                 SmallColumns& columns) {
    Walk walk;
    for (; walk.t < step.count; advance(step, targetLength, walk)) {
        const bool blend = blends(step, walk, sourceLength);
        columns.position[walk.t] = static_cast<std::int32_t>(walk.s);
        columns.next[walk.t] = static_cast<std::int32_t>(blend ? walk.s + 1 : walk.s);
        columns.blend = columns.blend || blend;
    }
    for (std::int64_t t = step.count; t < targetLength; ++t) {
        columns.position[t] = static_cast<std::int32_t>(walk.s);
        columns.next[t] = static_cast<std::int32_t>(walk.s);
    }
}

// One target row from source rows upper and lower (the same row where the row does not blend).
void writeSmallRow(std::uint8_t* target, const std::uint8_t* upper, const std::uint8_t* lower,
                   const SmallColumns& columns, std::int32_t targetWidth) {
    const std::int32_t* column = columns.position;
    const std::int32_t* nextColumn = columns.next;
    // An unblended row (every row of an exact reduction) reads one source row, not two; where
    // no column blends either, each target sample is one source sample.
    if (upper == lower && !columns.blend) {
        writeSamples(target, 0, targetWidth, [&](std::int64_t x) { return upper[column[x]]; });
    } else if (upper == lower) {
        writeSamples(target, 0, targetWidth, [&](std::int64_t x) {
            return meanOf(upper[column[x]], upper[nextColumn[x]]);
        });
    } else {
        writeSamples(target, 0, targetWidth, [&](std::int64_t x) {
            // Each row resampled across first, then the two rows averaged: the plain order.
            return meanOf(meanOf(upper[column[x]], upper[nextColumn[x]]),
                          meanOf(lower[column[x]], lower[nextColumn[x]]));
        });
    }
}

}  // namespace

void scaleSmallPlane(std::uint8_t* target, std::int64_t targetStride, const std::uint8_t* source,
                     std::int64_t sourceStride, std::int32_t sourceWidth, std::int32_t sourceHeight,
                     std::int32_t targetWidth, std::int32_t targetHeight, float midpointFraction) {
    if (!takesSmallTargetArguments(target, source, sourceWidth, sourceHeight, targetWidth,
                                   targetHeight)) {
        return;
    }
    const Stepping across = steppingOf(sourceWidth, targetWidth, midpointFraction);
#if defined(__SSE2__)
    if (decimates(across) && across.intPart == 2) {
        const Stepping down = steppingOf(sourceHeight, targetHeight, midpointFraction);
        if (decimates(down)) {
            // No row blends either: target row t is source row t * intPart, no walk down.
            for (std::int32_t t = 0; t < targetHeight; ++t) {
                writeHalvedRow<false>(target + t * targetStride,
                                      source + t * down.intPart * sourceStride, nullptr,
                                      targetWidth);
            }
            return;
        }
        walkSmallRows(target, targetStride, source, sourceStride, sourceHeight, targetHeight,
                      midpointFraction,
                      [&](std::uint8_t* row, const std::uint8_t* upper, const std::uint8_t* lower) {
                          upper == lower ? writeHalvedRow<false>(row, upper, lower, targetWidth)
                                         : writeHalvedRow<true>(row, upper, lower, targetWidth);
                      });
        return;
    }
    // Rows narrower than a group of eight go sample by sample: their one short group measured
    // slower (a 4 x 4 target from 640 x 480 took 1.2 times as long).
    if (sourceWidth >= 2 && targetWidth >= kLanes) {
        SamplePairs pairs;
        pairColumns(across, sourceWidth, targetWidth, pairs);
        if (pairs.firstSamples) {
            writeAllPairedRows<true>(target, targetStride, source, sourceStride, sourceHeight,
                                     targetHeight, midpointFraction, pairs, targetWidth);
        } else {
            writeAllPairedRows<false>(target, targetStride, source, sourceStride, sourceHeight,
                                      targetHeight, midpointFraction, pairs, targetWidth);
        }
        return;
    }
#endif
    SmallColumns columns;
    walkColumns(across, sourceWidth, targetWidth, columns);
    walkSmallRows(target, targetStride, source, sourceStride, sourceHeight, targetHeight,
                  midpointFraction,
                  [&](std::uint8_t* row, const std::uint8_t* upper, const std::uint8_t* lower) {
                      writeSmallRow(row, upper, lower, columns, targetWidth);
                  });
}

}  // namespace scaling::detail
