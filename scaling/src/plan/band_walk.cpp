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

// What target row t is made from, in closed form: the same as step gives walking down to it.
RowSource rowSourceAt(const ScalePlan& plan, std::int64_t t) {
    const Walk walk = walkAt(plan, t);
    if (t >= plan.rowStepping.count) {
        return {walk.s, false};
    }
    return {walk.s, blends(plan.rowStepping, walk, plan.sourceHeight)};
}

bool sameSource(const RowSource& a, const RowSource& b) {
    return a.row == b.row && a.blend == b.blend;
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

// The rows of the band still to be made after one blended row, in the order the walk makes them:
// which comes next, and whether it reads a given source row. Down the band (Forward) or up it
// (Backward, for rows stored bottom-up).
struct Forward {
    const BandTarget& band;
    Walk walk;  // just past the row being made

    // The pair's row made first and the one made second: the second is the one the rows after
    // share.
    static std::int64_t firstOf(std::int64_t r) { return r; }
    static std::int64_t secondOf(std::int64_t r) { return r + 1; }

    // The first target row of the band after the blended row from source row r, that is not a
    // copy of it; -1 when there is none. It may be used to make a row ahead of its turn.
    std::int64_t nextOtherRow(std::int64_t r) const {
        Walk next = walk;
        // The error term only grows while the source row stays, so a later row from r blends too.
        while (next.t < band.endRow && next.t < band.plan.rowStepping.count && next.s == r) {
            step(band.plan, next);
        }
        return next.t < band.endRow ? next.t : -1;
    }

    // Whether the band's next target row is made from source row `row` (r + 1) alone or first.
    bool nextRowReads(std::int64_t row) const {
        return walk.t < band.endRow && (walk.t >= band.plan.rowStepping.count || walk.s == row);
    }
};

struct Backward {
    const BandTarget& band;
    std::int64_t t;  // the row being made; the rows above it come next

    static std::int64_t firstOf(std::int64_t r) { return r + 1; }
    static std::int64_t secondOf(std::int64_t r) { return r; }

    std::int64_t nextOtherRow(std::int64_t) const {
        const RowSource from = rowSourceAt(band.plan, t);
        for (std::int64_t above = t - 1; above >= band.firstRow; --above) {
            if (!sameSource(rowSourceAt(band.plan, above), from)) {
                return above;
            }
        }
        return -1;
    }

    // Whether the band's next target row reads source row `row` (r), alone or blended.
    bool nextRowReads(std::int64_t row) const {
        if (t - 1 < band.firstRow) {
            return false;
        }
        const RowSource next = rowSourceAt(band.plan, t - 1);
        return next.row == row || (next.blend && next.row + 1 == row);
    }
};

// The average of rows r and r + 1 resampled into out, each resampled at most once, in as few
// passes as the rows at hand allow; the row the next rows share is made last, ahead into the
// next row that is not a copy of this one where there is one. The mean is symmetric, so which of
// the two rows is resampled first does not change a byte.
template <typename Order>
void makeBlendedRow(const Order& order, HeldRows& held, std::uint8_t* out, std::int64_t r) {
    const BandTarget& band = order.band;
    const ScalePlan& plan = band.plan;
    const std::int64_t firstRow = Order::firstOf(r), secondRow = Order::secondOf(r);
    const std::uint8_t* first = held.find(firstRow);
    const std::uint8_t* second = held.find(secondRow);
    if (first != nullptr && second != nullptr) {
        averageRows(plan, out, held.find(r), held.find(r + 1));
    } else if (first == nullptr && second != nullptr && second != out) {
        scaleAcrossBlending(plan, out, held.sourceRow(firstRow), second, out);
    } else if (first == nullptr && second != nullptr) {
        blendIntoRow(plan, out, held.sourceRow(firstRow));
    } else if (first == nullptr && plan.strategy.averagesInOnePass() &&
               !order.nextRowReads(secondRow)) {
        // Neither row is at hand and the second is not wanted next: both resampled and averaged
        // in one pass, nothing made ahead.
        makeAveragedRow(plan, out, held.sourceRow(r), held.sourceRow(r + 1));
    } else {
        if (first == nullptr) {
            scaleAcross(plan, out, held.sourceRow(firstRow));
            first = out;
        }
        // The second row goes where it is needed next, if that is in the band; else into this
        // row, or, when this row holds the first itself, blended in sample by sample.
        const std::int64_t ahead = order.nextOtherRow(r);
        if (ahead >= 0) {
            scaleAcrossBlending(plan, band.rowAt(ahead), held.sourceRow(secondRow), first, out);
            held.hold(secondRow, band.rowAt(ahead));
        } else if (first != out) {
            scaleAcrossBlending(plan, out, held.sourceRow(secondRow), first, out);
        } else {
            blendIntoRow(plan, out, held.sourceRow(secondRow));
        }
    }
    held.forget(out);
}

// Whether the band's rows are made from its last up to its first: when the source rows are stored
// bottom-up. Rows read in descending addresses are not fetched ahead as ascending ones are (a copy
// of 16 KiB rows bottom-up took 1.5 times as long from memory); walking up the band reads them in
// ascending ones. The reads decide, whichever way the target's rows lie: with the source alone
// bottom-up, walking up at 175 % of 4096 x 2160 took 0.86 of the time walking down did, though
// three times the bytes are written than read. Chosen here once for every form down and kernel.
bool walksUp(const BandRows& rows) {
    return rows.sourceStride < 0;
}

// make(t) for every target row t of first .. end - 1, from the last up when up.
template <typename Make>
void eachRow(bool up, std::int64_t first, std::int64_t end, Make make) {
    if (up) {
        for (std::int64_t t = end - 1; t >= first; --t) {
            make(t);
        }
    } else {
        for (std::int64_t t = first; t < end; ++t) {
            make(t);
        }
    }
}

// The band's rows by the set's height-only loop, from the last up when up.
void scaleHeightOnly(const ScalePlan& plan, const BandRows& rows, std::int64_t firstRow,
                     std::int64_t endRow, bool up) {
    const Walk walk = walkAt(plan, firstRow);
    plan.kernels().heightOnly->scaleHeightOnly(
        HeightOnlyBand{rows.target, rows.targetStride,
                       rows.source + (walk.s - rows.sourceFirstRow) * rows.sourceStride,
                       rows.sourceStride, plan.targetRowSamples(), plan.rowStepping,
                       plan.sourceHeight, plan.targetHeight, walk, endRow, plan.streamsRows, up});
}

// The band walk down the band: each row from the walk's step, rows made ahead of their turn lower
// in the band.
void walkRowsDown(const BandTarget& band, HeldRows& held) {
    const ScalePlan& plan = band.plan;
    const std::int64_t rowSamples = plan.targetRowSamples();
    Walk walk = walkAt(plan, band.firstRow);
    RowSource previous{-1, false};
    const std::uint8_t* previousOut = nullptr;
    for (std::int64_t t = band.firstRow; t < band.endRow; ++t) {
        const RowSource from = step(plan, walk);
        std::uint8_t* out = band.rowAt(t);
        if (sameSource(from, previous)) {
            plan.kernels().rows.copy(out, previousOut, rowSamples);
            held.forget(out);
        } else if (from.blend) {
            makeBlendedRow(Forward{band, walk}, held, out, from.row);
        } else {
            makeRow(plan, held, out, from.row);
        }
        previous = from;
        previousOut = out;
    }
}

// The same rows made from the band's last up to its first, each row's source in closed form.
void walkRowsUp(const BandTarget& band, HeldRows& held) {
    const ScalePlan& plan = band.plan;
    const std::int64_t rowSamples = plan.targetRowSamples();
    RowSource previous{-1, false};
    const std::uint8_t* previousOut = nullptr;
    for (std::int64_t t = band.endRow - 1; t >= band.firstRow; --t) {
        const RowSource from = rowSourceAt(plan, t);
        std::uint8_t* out = band.rowAt(t);
        if (sameSource(from, previous)) {
            plan.kernels().rows.copy(out, previousOut, rowSamples);
            held.forget(out);
        } else if (from.blend) {
            makeBlendedRow(Backward{band, t}, held, out, from.row);
        } else {
            makeRow(plan, held, out, from.row);
        }
        previous = from;
        previousOut = out;
    }
}

// An exact doubling down (Down::doubling), walking down the band: target row 2j is source row j
// resampled, row 2j + 1 the mean of rows 2j and 2j + 2, and the rows from rowStepping.count on
// repeat the last source row. Each source row is resampled once, straight into its even row, with
// the odd row above blended in the same pass; no rows to look up, as a small image's call would
// otherwise spend more on the band walk's bookkeeping than on the rows.
// Kept out of line, so that its frame is not added to walkBand's on the other forms.
[[gnu::noinline]] void doubleRowsDown(const BandTarget& band, const std::uint8_t* source,
                                      std::int64_t sourceStride, std::int64_t sourceFirstRow) {
    const ScalePlan& plan = band.plan;
    const std::int64_t count = plan.rowStepping.count;  // even; rows count and count + 1 repeat
    const auto sourceRow = [&](std::int64_t r) {
        return source + (r - sourceFirstRow) * sourceStride;
    };
    std::int64_t t = band.firstRow;
    if (t % 2 == 0 || t >= count) {
        scaleAcross(plan, band.rowAt(t), sourceRow(std::min(t, count) / 2));
    } else {
        // The band starts on a blended row, the row above it in another band: its upper row is
        // resampled into it, and the lower blended in, made into the band's next row if any.
        std::uint8_t* out = band.rowAt(t);
        scaleAcross(plan, out, sourceRow(t / 2));
        if (t + 1 >= band.endRow) {
            blendIntoRow(plan, out, sourceRow(t / 2 + 1));
            return;
        }
        scaleAcrossBlending(plan, band.rowAt(t + 1), sourceRow(t / 2 + 1), out, out);
        ++t;
    }
    // Row t is made; below count it is even and holds source row t / 2 resampled.
    for (++t; t < band.endRow; t += 2) {
        std::uint8_t* out = band.rowAt(t);
        const std::uint8_t* above = band.rowAt(t - 1);
        if (t >= count) {
            plan.kernels().rows.copy(out, above, plan.targetRowSamples());
            return;
        }
        std::uint8_t* into = t + 1 < band.endRow ? band.rowAt(t + 1) : out;
        scaleAcrossBlending(plan, into, sourceRow(t / 2 + 1), above, out);
    }
}

}  // namespace

void walkBand(const ScalePlan& plan, const BandRows& rows, std::int64_t firstRow,
              std::int64_t endRow) {
    std::uint8_t* const target = rows.target;
    const std::uint8_t* const source = rows.source;
    const std::int64_t rowSamples = plan.targetRowSamples();
    const RowKernels& kernels = plan.kernels();
    const bool up = walksUp(rows);
    switch (plan.strategy.down()) {
        case Down::copy: {
            const std::uint8_t* from =
                source + (firstRow - rows.sourceFirstRow) * rows.sourceStride;
            const std::int64_t rowBytes = plan.targetRowBytes();
            if (rows.targetStride == rowBytes && rows.sourceStride == rowBytes) {
                kernels.rows.copy(target, from, (endRow - firstRow) * rowSamples);
                return;
            }
            eachRow(up, firstRow, endRow, [&](std::int64_t t) {
                kernels.rows.copy(target + (t - firstRow) * rows.targetStride,
                                  from + (t - firstRow) * rows.sourceStride, rowSamples);
            });
            return;
        }
        case Down::heightOnly:
            scaleHeightOnly(plan, rows, firstRow, endRow, up);
            return;
        case Down::decimate: {
            // Every target row is one source row, made once.
            const std::int64_t stride = plan.strategy.downStride();
            eachRow(up, firstRow, endRow, [&](std::int64_t t) {
                scaleAcross(plan, target + (t - firstRow) * rows.targetStride,
                            source + (t * stride - rows.sourceFirstRow) * rows.sourceStride);
            });
            return;
        }
        case Down::doubling:
            if (!up) {
                doubleRowsDown(BandTarget{plan, target, rows.targetStride, firstRow, endRow},
                               source, rows.sourceStride, rows.sourceFirstRow);
                return;
            }
            break;  // bottom-up source rows: the band walk's walk up reads them ascending
        case Down::bandWalk:
        case Down::none:
            break;
    }
    const BandTarget band{plan, target, rows.targetStride, firstRow, endRow};
    HeldRows held(plan, source, rows.sourceStride, rows.sourceFirstRow);
    if (up) {
        walkRowsUp(band, held);
    } else {
        walkRowsDown(band, held);
    }
}

}  // namespace scaling::detail
