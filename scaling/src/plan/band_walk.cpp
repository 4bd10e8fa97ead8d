// SPDX-License-Identifier: MIT
#include "plan/band_walk.hpp"

#include <algorithm>

#include "kernels/row_kernels.hpp"
#include "walk/sample_mean.hpp"

namespace scaling::detail {

Walk walkAt(const ScalePlan& plan, std::int64_t t) {
    const std::int64_t walked = std::min(t, plan.rowStepping.count);
    return {t, walked * plan.sourceHeight / plan.targetHeight,
            walked * plan.sourceHeight % plan.targetHeight};
}

namespace {

// What a target row is made from: source row `row`, averaged with the row below when blend.
struct RowSource {
    std::int64_t row;
    bool blend;
};

// Takes the walk past one target row and says what that row is made from.
RowSource step(const ScalePlan& plan, Walk& walk) {
    if (walk.t >= plan.rowStepping.count) {
        ++walk.t;
        return {walk.s, false};
    }
    const RowSource from{walk.s, blends(plan.rowStepping, walk, plan.sourceHeight)};
    advance(plan.rowStepping, plan.targetHeight, walk);
    return from;
}

// A row across, as the plan's strategy says, through its row kernels.
void scaleAcross(const ScalePlan& plan, std::uint8_t* into, const std::uint8_t* row) {
    const RowKernels& kernels = plan.kernels();
    switch (plan.strategy.across()) {
        case Across::copy:
            kernels.rows.copy(into, row, plan.targetRowSamples());
            return;
        case Across::decimate:
            kernels.decimation->decimate(into, row, plan.strategy.acrossStride(), plan.channels,
                                         plan.targetRowSamples());
            return;
        case Across::doubling:
            kernels.doubling->doubleRow(into, row, plan.sourceWidth, plan.channels);
            return;
        case Across::periodicMap:
            kernels.periodic->resample(into, row, plan.map);
            return;
        case Across::gather:
            kernels.gathering->resample(into, row, plan.map);
            return;
        case Across::pixelMap:
            kernels.pixelMap->resample(into, row, plan.map);
            return;
        case Across::map:
        case Across::perSample:
        case Across::walk:
            kernels.map.resample(into, row, plan.map);
            return;
    }
}

void averageRows(const ScalePlan& plan, std::uint8_t* out, const std::uint8_t* upper,
                 const std::uint8_t* lower) {
    plan.kernels().rows.average(out, upper, lower, plan.targetRowSamples());
}

// Resamples row into `into` and writes the average of it and upper to blended. blended may be
// upper or into, not both.
void scaleAcrossBlending(const ScalePlan& plan, std::uint8_t* into, const std::uint8_t* row,
                         const std::uint8_t* upper, std::uint8_t* blended) {
    const RowKernels& kernels = plan.kernels();
    switch (plan.strategy.across()) {
        case Across::copy:
            scaleAcross(plan, into, row);
            averageRows(plan, blended, upper, into);
            return;
        case Across::decimate:
            kernels.decimation->decimateBlending(into, row, plan.strategy.acrossStride(),
                                                 plan.channels, plan.targetRowSamples(), upper,
                                                 blended);
            return;
        case Across::doubling:
            kernels.doubling->doubleRowBlending(into, row, plan.sourceWidth, plan.channels, upper,
                                                blended);
            return;
        case Across::periodicMap:
            kernels.periodic->resampleBlending(into, row, plan.map, upper, blended);
            return;
        case Across::gather:
            kernels.gathering->resampleBlending(into, row, plan.map, upper, blended);
            return;
        case Across::pixelMap:
            kernels.pixelMap->resampleBlending(into, row, plan.map, upper, blended);
            return;
        case Across::map:
        case Across::perSample:
        case Across::walk:
            kernels.map.resampleBlending(into, row, plan.map, upper, blended);
            return;
    }
}

// out[i] = averageSamples(out[i], row resampled at i), with no room for the resampled row: where
// out already holds one of the two rows and no other row of the band is free (at a band's end).
// Sample by sample, walking the row, whatever the kernels.
// Kept out of line: it is rare, and inlined it would crowd the band walk's hot paths.
template <typename Sample>
void blendIntoRowOf(const ScalePlan& plan, Sample* out, const Sample* row) {
    walkPixels(plan.map.stepping, row, plan.sourceWidth, plan.targetWidth, plan.channels,
               [out](std::int64_t i, Sample sample) { out[i] = meanAs<Sample>(out[i], sample); });
}

[[gnu::noinline]] void blendIntoRow(const ScalePlan& plan, std::uint8_t* out,
                                    const std::uint8_t* row) {
    if (plan.sampleBytes == 2) {
        // The rows are whole 16-bit samples apart, so aligned as their samples are.
        blendIntoRowOf(plan, reinterpret_cast<std::uint16_t*>(out),
                       reinterpret_cast<const std::uint16_t*>(row));
    } else {
        blendIntoRowOf(plan, out, row);
    }
}

// Resampled source rows at hand, by source row: target rows of the band already made (they are
// written once, so they stay valid) and one made ahead of its turn. With rows copied across
// (Across::copy) every source row is at hand: the source row itself.
class HeldRows {
  public:
    HeldRows(const ScalePlan& plan, const std::uint8_t* source, std::int64_t sourceStride,
             std::int64_t sourceFirstRow)
        : source_(source),
          sourceStride_(sourceStride),
          sourceFirstRow_(sourceFirstRow),
          copiesAcross_(plan.strategy.across() == Across::copy) {}

    const std::uint8_t* sourceRow(std::int64_t r) const {
        return source_ + (r - sourceFirstRow_) * sourceStride_;
    }

    const std::uint8_t* find(std::int64_t r) const {
        if (copiesAcross_) {
            return sourceRow(r);
        }
        for (const Held& held : held_) {
            if (held.row == r) {
                return held.data;
            }
        }
        return nullptr;
    }

    // data now holds source row r resampled.
    void hold(std::int64_t r, const std::uint8_t* data) {
        forget(data);
        held_[next_] = {r, data};
        next_ = (next_ + 1) % kHeld;
    }

    // data now holds something else.
    void forget(const std::uint8_t* data) {
        for (Held& held : held_) {
            if (held.data == data) {
                held = Held{};
            }
        }
    }

  private:
    // The row made ahead, the last unblended row and one before it.
    static constexpr int kHeld = 3;
    struct Held {
        std::int64_t row = -1;
        const std::uint8_t* data = nullptr;
    };
    const std::uint8_t* source_;
    std::int64_t sourceStride_;
    std::int64_t sourceFirstRow_;
    bool copiesAcross_;
    Held held_[kHeld];
    int next_ = 0;
};

// The target rows of one band: target holds rows firstRow .. endRow - 1, stride bytes apart.
struct BandTarget {
    const ScalePlan& plan;
    std::uint8_t* target;
    std::int64_t stride;
    std::int64_t firstRow;
    std::int64_t endRow;
    std::uint8_t* rowAt(std::int64_t t) const { return target + (t - firstRow) * stride; }
};

// The first target row of the band after the blended row from source row r that the walk has
// just passed, that is not a copy of it; -1 when there is none. It may be used to make a row
// ahead of its turn.
std::int64_t nextOtherRow(const BandTarget& band, Walk walk, std::int64_t r) {
    // The error term only grows while the source row stays, so a later row from r blends too.
    while (walk.t < band.endRow && walk.t < band.plan.rowStepping.count && walk.s == r) {
        step(band.plan, walk);
    }
    return walk.t < band.endRow ? walk.t : -1;
}

// Source row r resampled into out, or copied from where it is at hand.
void makeRow(const ScalePlan& plan, HeldRows& held, std::uint8_t* out, std::int64_t r) {
    const std::uint8_t* made = held.find(r);
    if (made == nullptr) {
        scaleAcross(plan, out, held.sourceRow(r));
    } else if (made != out) {
        plan.kernels().rows.copy(out, made, plan.targetRowSamples());
    }
    held.hold(r, out);
}

// Rows r and r + 1 resampled and averaged in one pass into out (Strategy::averagesInOnePass).
void makeAveragedRow(const ScalePlan& plan, std::uint8_t* out, const std::uint8_t* upper,
                     const std::uint8_t* lower) {
    if (plan.strategy.across() == Across::periodicMap) {
        plan.kernels().periodic->resampleAveraged(out, upper, lower, plan.map);
    } else if (plan.strategy.across() == Across::gather) {
        plan.kernels().gathering->resampleAveraged(out, upper, lower, plan.map);
    } else if (plan.strategy.across() == Across::pixelMap) {
        plan.kernels().pixelMap->resampleAveraged(out, upper, lower, plan.map);
    } else {
        plan.kernels().averaged->resampleAveraged(out, upper, lower, plan.map);
    }
}

// Whether the band's next target row after the one walk has just passed comes from source row r.
bool nextRowFrom(const BandTarget& band, const Walk& walk, std::int64_t r) {
    return walk.t < band.endRow && (walk.t >= band.plan.rowStepping.count || walk.s == r);
}

// The average of rows r and r + 1 resampled into out, each resampled at most once, in as few
// passes as the rows at hand allow. walk stands just past out's row.
void makeBlendedRow(const BandTarget& band, HeldRows& held, const Walk& walk, std::uint8_t* out,
                    std::int64_t r) {
    const ScalePlan& plan = band.plan;
    const std::uint8_t* upper = held.find(r);
    const std::uint8_t* lower = held.find(r + 1);
    if (upper != nullptr && lower != nullptr) {
        averageRows(plan, out, upper, lower);
    } else if (upper == nullptr && lower != nullptr && lower != out) {
        scaleAcrossBlending(plan, out, held.sourceRow(r), lower, out);
    } else if (upper == nullptr && lower != nullptr) {
        blendIntoRow(plan, out, held.sourceRow(r));
    } else if (upper == nullptr && plan.strategy.averagesInOnePass() &&
               !nextRowFrom(band, walk, r + 1)) {
        // Neither row is at hand and row r + 1 is not wanted on its own next: both resampled and
        // averaged in one pass, nothing made ahead.
        makeAveragedRow(plan, out, held.sourceRow(r), held.sourceRow(r + 1));
    } else {
        if (upper == nullptr) {
            scaleAcross(plan, out, held.sourceRow(r));
            upper = out;
        }
        // Row r + 1 goes where it is needed next, if that is in the band; else into this row,
        // or, when this row holds row r itself, blended in sample by sample.
        const std::int64_t ahead = nextOtherRow(band, walk, r);
        if (ahead >= 0) {
            scaleAcrossBlending(plan, band.rowAt(ahead), held.sourceRow(r + 1), upper, out);
            held.hold(r + 1, band.rowAt(ahead));
        } else if (upper != out) {
            scaleAcrossBlending(plan, out, held.sourceRow(r + 1), upper, out);
        } else {
            blendIntoRow(plan, out, held.sourceRow(r + 1));
        }
    }
    held.forget(out);
}

}  // namespace

void walkBand(const ScalePlan& plan, const BandRows& rows, std::int64_t firstRow,
              std::int64_t endRow) {
    std::uint8_t* const target = rows.target;
    const std::uint8_t* const source = rows.source;
    const std::int64_t rowSamples = plan.targetRowSamples();
    const RowKernels& kernels = plan.kernels();
    switch (plan.strategy.down()) {
        case Down::copy: {
            const std::uint8_t* from =
                source + (firstRow - rows.sourceFirstRow) * rows.sourceStride;
            const std::int64_t rowBytes = plan.targetRowBytes();
            if (rows.targetStride == rowBytes && rows.sourceStride == rowBytes) {
                kernels.rows.copy(target, from, (endRow - firstRow) * rowSamples);
                return;
            }
            for (std::int64_t t = firstRow; t < endRow; ++t) {
                kernels.rows.copy(target + (t - firstRow) * rows.targetStride,
                                  from + (t - firstRow) * rows.sourceStride, rowSamples);
            }
            return;
        }
        case Down::heightOnly: {
            const Walk walk = walkAt(plan, firstRow);
            kernels.heightOnly->scaleHeightOnly(
                HeightOnlyBand{target, rows.targetStride,
                               source + (walk.s - rows.sourceFirstRow) * rows.sourceStride,
                               rows.sourceStride, rowSamples, plan.rowStepping, plan.sourceHeight,
                               plan.targetHeight, walk, endRow, plan.streamsRows});
            return;
        }
        case Down::decimate: {
            // Every target row is one source row, made once.
            const std::int64_t stride = plan.strategy.downStride();
            for (std::int64_t t = firstRow; t < endRow; ++t) {
                scaleAcross(plan, target + (t - firstRow) * rows.targetStride,
                            source + (t * stride - rows.sourceFirstRow) * rows.sourceStride);
            }
            return;
        }
        case Down::bandWalk:
        case Down::none:
            break;
    }
    const BandTarget band{plan, target, rows.targetStride, firstRow, endRow};
    HeldRows held(plan, source, rows.sourceStride, rows.sourceFirstRow);
    Walk walk = walkAt(plan, firstRow);
    RowSource previous{-1, false};
    const std::uint8_t* previousOut = nullptr;
    for (std::int64_t t = firstRow; t < endRow; ++t) {
        const RowSource from = step(plan, walk);
        std::uint8_t* out = band.rowAt(t);
        if (from.row == previous.row && from.blend == previous.blend) {
            kernels.rows.copy(out, previousOut, rowSamples);
            held.forget(out);
        } else if (from.blend) {
            makeBlendedRow(band, held, walk, out, from.row);
        } else {
            makeRow(plan, held, out, from.row);
        }
        previous = from;
        previousOut = out;
    }
}

}  // namespace scaling::detail
