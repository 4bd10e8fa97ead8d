// SPDX-License-Identifier: MIT
// What an instruction set gives the vector forms (Isa), as concepts, and the block's groups loaded.
// Internal linkage on purpose, as in every header of kernels/forms: each kernel file gets its own
// copy built for its instruction set, and none can stand in for another's at link time.
#pragma once

#include <concepts>
#include <cstdint>

#include "map/column_map.hpp"

namespace scaling::detail {
namespace {

// Isa, the vector operations of one instruction set. Every kernel template of kernels/forms
// requires InstructionSet, so a set that lacks an operation, or has one of another shape, fails to
// compile with the requirement it misses named. What the sets must all have: kShape (the BlockShape
// its column maps are built with), kWidth (kShape.blockWidth(), target samples per block), a vector
// type Vec of kWidth samples, load(p) and store(p, v) (unaligned) and average(a, b) (truncating);
// and what it says it has of the optional operations, each flag naming the concept its operations
// must then meet: kLoadsWithinLength (RowEndWithin), kOwnResample (OwnResample, else
// WindowLookUp), kOwnPeriodWindow (OwnPeriodWindow, else the lookUp of WindowLookUp) and kStreams
// (StreamsStores). So a set whose optional operation is missing or misspelt does not compile.
template <typename Isa>
concept VectorBasics = requires(const std::uint8_t* p, std::uint8_t* q, typename Isa::Vec v) {
    { Isa::kShape } -> std::convertible_to<BlockShape>;
    requires Isa::kWidth == Isa::kShape.blockWidth();
    { Isa::load(p) } -> std::same_as<typename Isa::Vec>;
    { Isa::store(q, v) } -> std::same_as<void>;
    { Isa::average(v, v) } -> std::same_as<typename Isa::Vec>;
    { Isa::kLoadsWithinLength } -> std::convertible_to<bool>;
    { Isa::kOwnResample } -> std::convertible_to<bool>;
    { Isa::kOwnPeriodWindow } -> std::convertible_to<bool>;
    { Isa::kStreams } -> std::convertible_to<bool>;
    { Isa::kGathers } -> std::convertible_to<bool>;    // GathersPixels (gather.hpp)
    { Isa::kPixelMaps } -> std::convertible_to<bool>;  // MapsPixels (pixel_map.hpp)
};

// With kStreams: stream(p, v) stores kWidth bytes at p, aligned to kWidth, without reading the
// line into the cache; fenceStreams() orders those stores before any that follow.
template <typename Isa>
concept StreamsStores = requires(std::uint8_t* p, typename Isa::Vec v) {
    { Isa::stream(p, v) } -> std::same_as<void>;
    { Isa::fenceStreams() } -> std::same_as<void>;
};

// A block's kWidth samples by the set's own lookup: group g's first window starts at
// source + block.base[g] - shift, and the block reads block.windows windows and their masks.
template <typename Isa>
concept OwnResample = requires(const std::uint8_t* p, std::int64_t shift, const ShuffleBlock& b) {
    { Isa::resample(p, shift, b, p) } -> std::same_as<typename Isa::Vec>;
};

// Two groups per block (an AVX2 block, one per 128-bit lane): group 0 from the 16 samples at
// first, group 1 from those at second.
template <typename Isa>
concept LoadsGroups = Isa::kShape.groupsPerBlock == 1 || requires(const std::uint8_t* p) {
    { Isa::loadTwoGroups(p, p) } -> std::same_as<typename Isa::Vec>;
};

// The windows' lookup that lookUpWindows makes a block with: lookUp(samples, masks) picks from one
// window per group, a lane whose mask byte has its top bit set coming out 0; zero() and
// bitwiseOr(a, b) gather the windows.
template <typename Isa>
concept WindowLookUp = LoadsGroups<Isa> && requires(typename Isa::Vec v) {
    { Isa::zero() } -> std::same_as<typename Isa::Vec>;
    { Isa::bitwiseOr(v, v) } -> std::same_as<typename Isa::Vec>;
    { Isa::lookUp(v, v) } -> std::same_as<typename Isa::Vec>;
};

// With kLoadsWithinLength the row's end is made from the row itself: resampleWithin(row, length,
// block, masks) loads nothing at or past row + length, and loadPart(p, count) and
// storePart(p, v, count) touch only the first count bytes at p. Without it, from a padded copy.
template <typename Isa>
concept RowEndWithin =
    !Isa::kLoadsWithinLength || requires(const std::uint8_t* p, std::uint8_t* q, std::int64_t n,
                                         const ShuffleBlock& b, typename Isa::Vec v) {
    { Isa::resampleWithin(p, n, b, p) } -> std::same_as<typename Isa::Vec>;
    { Isa::loadPart(p, n) } -> std::same_as<typename Isa::Vec>;
    { Isa::storePart(q, v, n) } -> std::same_as<void>;
};

// resamplePeriods makes a periodic map a group at a time, from windows of
// kShape.windowWidth samples: by the set's own loadPeriodWindow(p) and lookUpPeriod(window, masks)
// (the window's samples by the low 7 bits of each mask byte), with loadPeriodWindowPart(p, count)
// for a set with kLoadsWithinLength; or by lookUp as above, one window per group, and with two
// groups per block groupMasks(16 bytes) (both groups' masks) and storeGroups(p, v, stride) (the
// second group's 16 bytes stride bytes after the first's).
template <typename Isa>
concept OwnPeriodWindow = requires(const std::uint8_t* p, std::int64_t n, typename Isa::Vec v) {
    { Isa::lookUpPeriod(Isa::loadPeriodWindow(p), v) } -> std::same_as<typename Isa::Vec>;
    { Isa::lookUpPeriod(Isa::loadPeriodWindowPart(p, n), v) } -> std::same_as<typename Isa::Vec>;
};

// Two groups per block keep both groups' masks in one vector and store the groups apart.
template <typename Isa>
concept StoresGroups = Isa::kShape.groupsPerBlock == 1 ||
                       requires(const std::uint8_t* p, std::uint8_t* q, std::int64_t n,
                                typename Isa::Vec v) {
    { Isa::groupMasks(p) } -> std::same_as<typename Isa::Vec>;
    { Isa::storeGroups(q, v, n) } -> std::same_as<void>;
};

// Formatted by hand: the formatter's layout of these sums hides which operations go together.
// clang-format off
template <typename Isa>
concept PeriodicGroups =
    (Isa::kOwnPeriodWindow && OwnPeriodWindow<Isa> && Isa::kShape.groupsPerBlock == 1) ||
    (!Isa::kOwnPeriodWindow && WindowLookUp<Isa> && StoresGroups<Isa>);
// clang-format on

// decimate<k, kBytes>(p) for k = 2, 3, 4 and pixels of kBytes = 1, 2, 4 samples: the kWidth
// samples of pixels 0, k, 2k ... from p (p[0], p[k], ... for one sample).
template <typename Isa, int kStride>
concept DecimatesBy = requires(const std::uint8_t* p) {
    { Isa::template decimate<kStride, 1>(p) } -> std::same_as<typename Isa::Vec>;
    { Isa::template decimate<kStride, 2>(p) } -> std::same_as<typename Isa::Vec>;
    { Isa::template decimate<kStride, 4>(p) } -> std::same_as<typename Isa::Vec>;
};

// interleaveLow<kBytes>(a, b) and interleaveHigh<kBytes>(a, b) for kBytes = 1, 2, 4: the first and
// second kWidth samples of a's first kBytes, b's first kBytes, a's next kBytes ...
template <typename Isa, int kBytes>
concept InterleavesBy = requires(typename Isa::Vec v) {
    { Isa::template interleaveLow<kBytes>(v, v) } -> std::same_as<typename Isa::Vec>;
    { Isa::template interleaveHigh<kBytes>(v, v) } -> std::same_as<typename Isa::Vec>;
};

// Everything the vector forms ask of a set: the basics, a block's lookup (its own or by windows),
// the row's end, the periodic groups, the streams it says it has, decimation by 2, 3 and 4 and
// the interleaving of doubling.
// clang-format off
template <typename Isa>
concept InstructionSet =
    VectorBasics<Isa> &&
    (Isa::kOwnResample ? OwnResample<Isa> : WindowLookUp<Isa>) &&
    RowEndWithin<Isa> &&
    PeriodicGroups<Isa> &&
    (!Isa::kStreams || StreamsStores<Isa>) &&
    DecimatesBy<Isa, 2> && DecimatesBy<Isa, 3> && DecimatesBy<Isa, 4> &&
    InterleavesBy<Isa, 1> && InterleavesBy<Isa, 2> && InterleavesBy<Isa, 4>;
// clang-format on

// The block's groups from the 16 samples at first and, with two groups, at second; one group is a
// single vector load.
template <InstructionSet Isa>
auto loadGroups(const std::uint8_t* first, const std::uint8_t* second) {
    if constexpr (Isa::kShape.groupsPerBlock == 1) {
        return Isa::load(first);
    } else {
        return Isa::loadTwoGroups(first, second);
    }
}

}  // namespace
}  // namespace scaling::detail
