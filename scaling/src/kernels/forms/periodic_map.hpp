// SPDX-License-Identifier: MIT
// The periodic map form (Across::periodicMap): a row whose pattern repeats within a window, a
// group of periods at a time, the masks in registers.
// Internal linkage on purpose, as in every header of kernels/forms: each kernel file gets its own
// copy built for its instruction set, and none can stand in for another's at link time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "kernels/forms/average.hpp"
#include "kernels/forms/instruction_set.hpp"
#include "kernels/forms/per_sample.hpp"
#include "kernels/forms/sample_range.hpp"
#include "map/column_map.hpp"

namespace scaling::detail {
namespace {

// The groups of resamplePeriods are a block's groups.
template <InstructionSet Isa>
auto groupMasks(const std::uint8_t* masks) {
    if constexpr (Isa::kShape.groupsPerBlock == 1) {
        return Isa::load(masks);
    } else {
        return Isa::groupMasks(masks);
    }
}

template <InstructionSet Isa, typename Vec>
void storeGroups(std::uint8_t* p, Vec v, std::int64_t stride) {
    if constexpr (Isa::kShape.groupsPerBlock == 1) {
        Isa::store(p, v);
    } else {
        Isa::storeGroups(p, v, stride);
    }
}

// A group's window of the row from p: the set's own, or the block's groups, the second `sources`
// samples after the first.
template <InstructionSet Isa>
auto periodWindow(const std::uint8_t* p, std::int64_t sources) {
    if constexpr (Isa::kOwnPeriodWindow) {
        return Isa::loadPeriodWindow(p);
    } else {
        return loadGroups<Isa>(p, p + sources);
    }
}

template <InstructionSet Isa, typename Window>
typename Isa::Vec lookUpPeriod(const Window& window, typename Isa::Vec masks) {
    if constexpr (Isa::kOwnPeriodWindow) {
        return Isa::lookUpPeriod(window, masks);
    } else {
        return Isa::lookUp(window, masks);
    }
}

// A row whose pattern repeats within a window (map.periodic): a block's groups of lanes at a
// time, group g read from the window at row + p + g * sources and stored at target + t + g *
// outputs, the masks in registers; each group's lanes past `outputs` are garbage that the next
// group's store overwrites (what Isa needs: PeriodicGroups). The groups left at the row's end with
// loads and stores that stop at it where Isa has them (kLoadsWithinLength), else from padded
// copies of the row's end (one by one only past their room, which no pattern of 16 lanes needs).
// With lower, the average of row and lower, each resampled, in the same pass.
template <InstructionSet Isa, bool kBlends>
void resamplePeriodsOf(std::uint8_t* target, const std::uint8_t* row, const ColumnMap& map,
                       const std::uint8_t* lower) {
    constexpr std::int64_t kGroups = Isa::kShape.groupsPerBlock;
    const std::int64_t outputs = map.periodic.outputs;
    const std::int64_t sources = map.periodic.sources;
    const auto take = groupMasks<Isa>(map.periodic.take);
    const auto takeNeighbour = groupMasks<Isa>(map.periodic.takeNeighbour);
    // A group's samples: with kBlends the average of what the two masks pick, else what take does.
    const auto resampled = [&](const auto& window) {
        const auto taken = lookUpPeriod<Isa>(window, take);
        return kBlends ? Isa::average(taken, lookUpPeriod<Isa>(window, takeNeighbour)) : taken;
    };
    const auto window = [&](const std::uint8_t* at) { return periodWindow<Isa>(at, sources); };
    // The group of the windows `load` makes at p of row and, where there is one, of lower.
    const auto groupAt = [&](auto load, const std::uint8_t* from, const std::uint8_t* lowerFrom,
                             std::int64_t at) {
        auto made = resampled(load(from + at));
        if (lower != nullptr) {
            made = Isa::average(made, resampled(load(lowerFrom + at)));
        }
        return made;
    };
    const auto put = [&](std::uint8_t* at, auto samples) {
        storeGroups<Isa>(at, samples, outputs);
    };
    // The last group's window stays inside the row, and its store inside the target.
    const std::int64_t readReach = (kGroups - 1) * sources + Isa::kShape.windowWidth;
    const std::int64_t writeReach = (kGroups - 1) * outputs + Isa::kShape.groupWidth;
    // In locals: the stores through target could otherwise alias the map's fields.
    const std::int64_t sourceLength = map.sourceLength;
    const std::int64_t length = map.length;
    const std::int64_t readEnd = sourceLength - readReach;
    const std::int64_t writeEnd = length - writeReach;
    std::int64_t t = 0;
    std::int64_t p = 0;
    for (; p <= readEnd && t <= writeEnd; t += kGroups * outputs, p += kGroups * sources) {
        put(target + t, groupAt(window, row, lower, p));
    }
    if constexpr (Isa::kOwnPeriodWindow && Isa::kLoadsWithinLength) {
        for (; t < length; t += outputs, p += sources) {
            const auto windowPart = [&](const std::uint8_t* at) {
                return Isa::loadPeriodWindowPart(at, sourceLength - p);
            };
            Isa::storePart(target + t, groupAt(windowPart, row, lower, p),
                           std::min(outputs, length - t));
        }
        return;
    } else {
        // The groups left, from zero-padded copies of the rows' ends into scratch: one by one they
        // took up to half the time of a 640-sample row at 75 %.
        constexpr std::int64_t kRoom = 512;
        const std::int64_t kept = sourceLength - p;
        const std::int64_t left = length - t;
        if (kept + readReach <= kRoom && left + writeReach <= kRoom) {
            alignas(64) std::uint8_t rowEnd[kRoom];
            alignas(64) std::uint8_t lowerEnd[kRoom];
            alignas(64) std::uint8_t made[kRoom];
            const auto copyEnd = [&](std::uint8_t* end, const std::uint8_t* from) {
                std::memcpy(end, from + p, static_cast<std::size_t>(kept));
                std::memset(end + kept, 0, static_cast<std::size_t>(readReach));
            };
            copyEnd(rowEnd, row);
            if (lower != nullptr) {
                copyEnd(lowerEnd, lower);
            }
            // Each group's first sample lies inside the copy, so its window ends within kRoom.
            for (std::int64_t u = 0, q = 0; u < left;
                 u += kGroups * outputs, q += kGroups * sources) {
                put(made + u, groupAt(window, rowEnd, lowerEnd, q));
            }
            std::memcpy(target + t, made, static_cast<std::size_t>(left));
            return;
        }
    }
    if (lower != nullptr) {
        averageResampledRange<SampleOf<Isa>>(target, row, lower, map, t, length);
    } else {
        resampleRange<SampleOf<Isa>>(target, row, map, t, length);
    }
}

// Not inlined: in the block loop's function it cost the other rows 3-8 % (AVX-512 VBMI, 101-300 %).
template <InstructionSet Isa>
[[gnu::noinline]] void resamplePeriods(std::uint8_t* target, const std::uint8_t* row,
                                       const ColumnMap& map, const std::uint8_t* lower = nullptr) {
    if (map.periodic.blends) {
        resamplePeriodsOf<Isa, true>(target, row, map, lower);
    } else {
        resamplePeriodsOf<Isa, false>(target, row, map, lower);
    }
}

// The periodic forms (Across::periodicMap): a group of periods at a time.
template <InstructionSet Isa>
void resamplePeriodicWith(std::uint8_t* target, const std::uint8_t* row, const ColumnMap& map) {
    resamplePeriods<Isa>(target, row, map);
}

template <InstructionSet Isa>
void resamplePeriodicBlendingWith(std::uint8_t* target, const std::uint8_t* row,
                                  const ColumnMap& map, const std::uint8_t* upper,
                                  std::uint8_t* blended) {
    // The blend in a second pass: a group's store reaches past its samples, which could overwrite
    // samples of upper not yet read where blended is upper.
    resamplePeriods<Isa>(target, row, map);
    averageWith<Isa>(blended, upper, target, map.length);
}

template <InstructionSet Isa>
void resampleAveragedPeriodicWith(std::uint8_t* target, const std::uint8_t* upper,
                                  const std::uint8_t* lower, const ColumnMap& map) {
    resamplePeriods<Isa>(target, upper, map, lower);
}

}  // namespace
}  // namespace scaling::detail
