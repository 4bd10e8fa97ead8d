// SPDX-License-Identifier: MIT
// A vector kernel set: the forms of this folder, instantiated for one instruction set, as the
// RowKernels table. Each file of kernels/sets includes this and defines its Isa.
// Internal linkage on purpose, as in every header of kernels/forms: each kernel file gets its own
// copy built for its instruction set, and none can stand in for another's at link time.
#pragma once

#include <cstdint>

#include "kernels/forms/average.hpp"
#include "kernels/forms/copy_loop.hpp"
#include "kernels/forms/decimate.hpp"
#include "kernels/forms/double.hpp"
#include "kernels/forms/gather.hpp"
#include "kernels/forms/height_only_loop.hpp"
#include "kernels/forms/instruction_set.hpp"
#include "kernels/forms/map_blocks.hpp"
#include "kernels/forms/periodic_map.hpp"
#include "kernels/forms/pixel_map.hpp"
#include "kernels/row_kernels.hpp"

namespace scaling::detail {
namespace {

// The gathering form of a set with gathers (Isa::kGathers).
template <InstructionSet Isa>
OptionalForm<GatherForm> gatheringOf() {
    if constexpr (Isa::kGathers) {
        return OptionalForm(GatherForm{.resample = &resampleGatheringWith<Isa>,
                                       .resampleBlending = &resampleGatheringBlendingWith<Isa>,
                                       .resampleAveraged = &resampleAveragedGatheringWith<Isa>});
    } else {
        return kAbsent;
    }
}

// The pixel form of a set with it (Isa::kPixelMaps).
template <InstructionSet Isa>
OptionalForm<PixelMapForm> pixelMapOf() {
    if constexpr (Isa::kPixelMaps) {
        static_assert(MapsPixels<Isa>, "a set with kPixelMaps has pixelBlock");
        return OptionalForm(PixelMapForm{.resample = &resamplePixelsWith<Isa>,
                                         .resampleBlending = &resamplePixelsBlendingWith<Isa>,
                                         .resampleAveraged = &resampleAveragedPixelsWith<Isa>});
    } else {
        return kAbsent;
    }
}

// CopyIsa, the loads and stores of the copies (copy_loop.hpp): Isa's own unless the set copies
// in vectors of another width; sixteenBit, the set's 16-bit one (vector_kernels16.hpp).
template <InstructionSet Isa, typename CopyIsa = Isa>
RowKernels vectorKernels(const RowKernels& (*sixteenBit)() = &perSampleKernels16) {
    return {
        .shape = Isa::kShape,
        .usesMasks = true,
        .map = {.resample = &resampleWith<Isa>, .resampleBlending = &resampleBlendingWith<Isa>},
        .averaged = OptionalForm(AveragedForm{.resampleAveraged = &resampleAveragedWith<Isa>}),
        .periodic =
            OptionalForm(PeriodicForm{.resample = &resamplePeriodicWith<Isa>,
                                      .resampleBlending = &resamplePeriodicBlendingWith<Isa>,
                                      .resampleAveraged = &resampleAveragedPeriodicWith<Isa>}),
        .decimation = OptionalForm(DecimateForm{.decimate = &decimateWith<Isa>,
                                                .decimateBlending = &decimateBlendingWith<Isa>}),
        .doubling = OptionalForm(DoubleForm{.doubleRow = &doubleRowWith<Isa>,
                                            .doubleRowBlending = &doubleRowBlendingWith<Isa>}),
        .gathering = gatheringOf<Isa>(),
        .pixelMap = pixelMapOf<Isa>(),
        .rows = {.average = &averageWith<Isa>, .copy = &copyWith<CopyIsa>},
        .heightOnly = OptionalForm(HeightOnlyForm{.scaleHeightOnly = &scaleHeightOnlyWith<Isa>}),
        .sixteenBit = sixteenBit};
}

}  // namespace
}  // namespace scaling::detail
