// SPDX-License-Identifier: MIT
// Source rows fetched ahead of the loads and target rows ahead of the stores, for images past the
// cache (ColumnMap::fetchesAhead).
// Internal linkage on purpose, as in every header of kernels/forms: each kernel file gets its own
// copy built for its instruction set, and none can stand in for another's at link time.
#pragma once

#include <cstdint>

namespace scaling::detail {
namespace {

// How far past the samples a block loads the row is asked for: about half a row of 3840
// four-channel pixels. Rows from memory (3840 x 2160 of four channels to 87 %) measured 1.6x as
// fast with 8 KiB ahead, 1.3x with 1 KiB; 16 KiB was no faster. What lies past the image is only
// asked for, never loaded.
constexpr std::int64_t kFetchAhead = 8192;

// Asks for the row kFetchAhead past where a block starts loading; nothing without kFetch. One line
// a block: asking for every line the blocks span measured 1.1x slower at 87 and 125 %.
template <bool kFetch>
inline void fetchAhead(const std::uint8_t* at) {
    if constexpr (kFetch) {
        __builtin_prefetch(at + kFetchAhead);
    }
}

// How far past a block's target samples the target is asked for, to be written, so the line comes
// from memory before the stores reach it: with it 3840 x 2160 of four channels at 87-125 % went
// from 1.1-1.3x ARGBScale's time to 0.9-1.0x.
constexpr std::int64_t kWriteAhead = 4096;

template <bool kFetch>
inline void fetchForWrite(std::uint8_t* at) {
    if constexpr (kFetch) {
        __builtin_prefetch(at + kWriteAhead, 1);
    }
}

}  // namespace
}  // namespace scaling::detail
