// SPDX-License-Identifier: MIT
// The vector sets' band of rows scaled in height alone (height_only.hpp): each row copied or
// averaged straight from the source rows, in vectors, inside one loop; for planes too large to
// stay in the cache, stored past it where the set can.
// Internal linkage, as in every header of kernels/forms: each kernel file builds it for its own
// instruction set.
#pragma once

#include <concepts>
#include <cstdint>

#include "kernels/forms/copy_loop.hpp"
#include "kernels/forms/instruction_set.hpp"
#include "kernels/forms/sample_range.hpp"
#include "kernels/height_only.hpp"

namespace scaling::detail {
namespace {

// target[i] = averageSamples(a[i], b[i]) for the length bytes of samples of Isa's width, where
// target overlaps neither row, by the loop of copyWith (storeVectors, copy_loop.hpp).
template <typename Isa>
void averageApartWith(std::uint8_t* target, const std::uint8_t* a, const std::uint8_t* b,
                      std::int64_t length) {
    if (length < Isa::kWidth) {
        averageRange<SampleOf<Isa>>(target, a, b, 0, length);
        return;
    }
    storeVectors<Isa>(target, length, [a, b](std::int64_t i) {
        return Isa::average(Isa::load(a + i), Isa::load(b + i));
    });
}

// A target row of length bytes stored past the cache: the whole cache lines it covers by
// Isa::stream of made(i), the vector of bytes i .. i + kWidth - 1; the bytes before the first
// whole line and after the last, which share their lines with other rows, by ordinary stores of
// range(first, end), bytes first .. end - 1. No line gets both kinds of store. A 16-bit target is
// aligned to its samples, so neither range splits one.
template <typename Isa, typename Made, typename Range>
void streamRow(std::uint8_t* target, std::int64_t length, Made made, Range range) {
    constexpr std::int64_t kLine = 64;
    static_assert(kLine % Isa::kWidth == 0, "vectors tile a cache line");
    const auto misalignment = static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(target) %
                                                        static_cast<std::uintptr_t>(kLine));
    std::int64_t head = (kLine - misalignment) % kLine;
    if (head > length) {
        head = length;
    }
    const std::int64_t lines = (length - head) / kLine * kLine;
    range(0, head);
    for (std::int64_t i = head; i < head + lines; i += Isa::kWidth) {
        Isa::stream(target + i, made(i));
    }
    range(head + lines, length);
}

template <typename Isa>
void streamCopy(std::uint8_t* target, const std::uint8_t* row, std::int64_t length) {
    streamRow<Isa>(
        target, length, [row](std::int64_t i) { return Isa::load(row + i); },
        [target, row](std::int64_t first, std::int64_t end) {
            for (std::int64_t i = first; i < end; ++i) {
                target[i] = row[i];
            }
        });
}

template <typename Isa>
void streamAverage(std::uint8_t* target, const std::uint8_t* a, const std::uint8_t* b,
                   std::int64_t length) {
    streamRow<Isa>(
        target, length,
        [a, b](std::int64_t i) { return Isa::average(Isa::load(a + i), Isa::load(b + i)); },
        [target, a, b](std::int64_t first, std::int64_t end) {
            averageRange<SampleOf<Isa>>(target, a, b, first, end);
        });
}

// RowKernels::scaleHeightOnly: the band's rows in one loop, the row operations inlined, all in
// Isa's vectors (copies too, through copyWith of copy_loop.hpp), streamed where band.streams.
// The AVX-512 set's own copy kernel stores vectors in halves, full ones having been slower for
// whole planes out of the cache; planes that large are streamed here, and below them full vectors
// measured 4 to 7 % faster at 640 x 480 and as fast at the larger sizes.
// A band's rows hold band.rowSamples samples of Isa's width (Words<Isa> for 16 bits, whose
// average is the mean of 16-bit lanes), each row operation taking their bytes.
template <typename Isa>
[[gnu::flatten]] void scaleHeightOnlyWith(const HeightOnlyBand& band) {
    constexpr std::int64_t kBytes = sizeof(SampleOf<Isa>);
    if constexpr (Isa::kStreams) {
        if (band.streams) {
            walkHeightOnly(
                band,
                [](std::uint8_t* out, const std::uint8_t* row, std::int64_t samples) {
                    streamCopy<Isa>(out, row, kBytes * samples);
                },
                [](std::uint8_t* out, const std::uint8_t* upper, const std::uint8_t* lower,
                   std::int64_t samples) {
                    streamAverage<Isa>(out, upper, lower, kBytes * samples);
                });
            Isa::fenceStreams();
            return;
        }
    }
    walkHeightOnly(
        band,
        [](std::uint8_t* out, const std::uint8_t* row, std::int64_t samples) {
            copyWith<Isa>(out, row, kBytes * samples);
        },
        [](std::uint8_t* out, const std::uint8_t* upper, const std::uint8_t* lower,
           std::int64_t samples) { averageApartWith<Isa>(out, upper, lower, kBytes * samples); });
}

}  // namespace
}  // namespace scaling::detail
