#include "plane_rows.hpp"

#include <algorithm>
#include <cstring>
#include <new>

#include "plain.hpp"
#include "scaling/scaling.hpp"
#include "variants.hpp"
#if !defined(SCALING_PLAIN_ONLY)
#include "mapped_scaler.hpp"
#include "row_kernels.hpp"
#include "small_plane.hpp"
#endif

namespace scaling {

namespace detail {

namespace {

void copyWithMemcpy(std::uint8_t* target, const std::uint8_t* source, std::int64_t count) {
    std::memcpy(target, source, static_cast<std::size_t>(count));
}

// The row walk's state at target row t, in closed form; past the walked rows it stays where the
// walk ended.
Walk walkAt(const ScalePlan& plan, std::int64_t t) {
    const std::int64_t walked = std::min(t, plan.rows.count);
    return {t, walked * plan.sourceHeight / plan.targetHeight,
            walked * plan.sourceHeight % plan.targetHeight};
}

// What a target row is made from: source row `row`, averaged with the row below when blend.
struct RowSource {
    std::int64_t row;
    bool blend;
};

// Takes the walk past one target row and says what that row is made from.
RowSource step(const ScalePlan& plan, Walk& walk) {
    if (walk.t >= plan.rows.count) {
        ++walk.t;
        return {walk.s, false};
    }
    const RowSource from{walk.s, blends(plan.rows, walk, plan.sourceHeight)};
    advance(plan.rows, plan.targetHeight, walk);
    return from;
}

// The one check of a band's arguments: the source rows it needs, or {0, 0} when it is refused.
SourceRows rowsFor(const ScalePlan* plan, std::int32_t firstRow, std::int32_t rowCount) {
    if (plan == nullptr || firstRow < 0 || rowCount < 1 ||
        rowCount > plan->targetHeight - firstRow) {
        return {0, 0};
    }
    const std::int64_t first = walkAt(*plan, firstRow).s;
    const std::int64_t last = std::min<std::int64_t>(
        walkAt(*plan, std::int64_t{firstRow} + rowCount - 1).s + 1, plan->sourceHeight - 1);
    return {static_cast<std::int32_t>(first), static_cast<std::int32_t>(last - first + 1)};
}

// The row operations of a plan: its kernels over its column map (or decimating or doubling, for
// an exact reduction or doubling), or the plain row walk.
void resample(const ScalePlan& plan, std::uint8_t* into, const std::uint8_t* row) {
    if (plan.copiesColumns) {
        plan.copy(into, row, plan.targetWidth);
        return;
    }
#if !defined(SCALING_PLAIN_ONLY)
    if (plan.decimation != 0) {
        plan.kernels->decimate(into, row, plan.decimation, plan.targetWidth);
        return;
    }
    if (plan.doublesColumns) {
        plan.kernels->doubleRow(into, row, plan.sourceWidth);
        return;
    }
    if (plan.kernels != nullptr) {
        plan.kernels->resample(into, row, plan.map);
        return;
    }
#endif
    plain::scaleLine(into, row, plan.sourceWidth, plan.targetWidth, plan.midpointFraction);
}

void average(const ScalePlan& plan, std::uint8_t* out, const std::uint8_t* a,
             const std::uint8_t* b) {
#if !defined(SCALING_PLAIN_ONLY)
    if (plan.kernels != nullptr) {
        plan.kernels->average(out, a, b, plan.targetWidth);
        return;
    }
#endif
    for (std::int32_t x = 0; x < plan.targetWidth; ++x) {
        out[x] = averageSamples(a[x], b[x]);
    }
}

// Resamples row into `into` and writes the average of it and upper to blended. blended may be
// upper or into, not both.
void resampleBlending(const ScalePlan& plan, std::uint8_t* into, const std::uint8_t* row,
                      const std::uint8_t* upper, std::uint8_t* blended) {
#if !defined(SCALING_PLAIN_ONLY)
    if (plan.decimation != 0) {
        plan.kernels->decimateBlending(into, row, plan.decimation, plan.targetWidth, upper,
                                       blended);
        return;
    }
    if (plan.doublesColumns) {
        plan.kernels->doubleRowBlending(into, row, plan.sourceWidth, upper, blended);
        return;
    }
    if (plan.kernels != nullptr) {
        plan.kernels->resampleBlending(into, row, plan.map, upper, blended);
        return;
    }
#endif
    resample(plan, into, row);
    average(plan, blended, upper, into);
}

// Resampled source rows at hand, by source row: target rows of the band already made (they are
// written once, so they stay valid) and one made ahead of its turn. Without a column map the
// rows at hand are the source rows themselves.
class HeldRows {
  public:
    HeldRows(const ScalePlan& plan, const std::uint8_t* source, std::int64_t sourceFirstRow)
        : plan_(plan), source_(source), sourceFirstRow_(sourceFirstRow) {}

    const std::uint8_t* sourceRow(std::int64_t r) const {
        return source_ + (r - sourceFirstRow_) * plan_.sourceWidth;
    }

    const std::uint8_t* find(std::int64_t r) const {
        if (plan_.copiesColumns) {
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
    const ScalePlan& plan_;
    const std::uint8_t* source_;
    std::int64_t sourceFirstRow_;
    Held held_[kHeld];
    int next_ = 0;
};

// The target rows of one band: target holds rows firstRow .. endRow - 1.
struct Band {
    const ScalePlan& plan;
    std::uint8_t* target;
    std::int64_t firstRow;
    std::int64_t endRow;
    std::uint8_t* rowAt(std::int64_t t) const { return target + (t - firstRow) * plan.targetWidth; }
};

// The first target row of the band after the blended row from source row r that the walk has
// just passed, that is not a copy of it; -1 when there is none. It may be used to make a row
// ahead of its turn.
std::int64_t nextOtherRow(const Band& band, Walk walk, std::int64_t r) {
    // The error term only grows while the source row stays, so a later row from r blends too.
    while (walk.t < band.endRow && walk.t < band.plan.rows.count && walk.s == r) {
        step(band.plan, walk);
    }
    return walk.t < band.endRow ? walk.t : -1;
}

// Source row r resampled into out, or copied from where it is at hand.
void makeRow(const ScalePlan& plan, HeldRows& held, std::uint8_t* out, std::int64_t r) {
    const std::uint8_t* made = held.find(r);
    if (made == nullptr) {
        resample(plan, out, held.sourceRow(r));
    } else if (made != out) {
        plan.copy(out, made, plan.targetWidth);
    }
    held.hold(r, out);
}

// Whether the plan's kernels resample two rows and average them in one pass.
bool averagesInOnePass(const ScalePlan& plan) {
#if !defined(SCALING_PLAIN_ONLY)
    return plan.kernels != nullptr && plan.kernels->resampleAveraged != nullptr &&
           !plan.copiesColumns && plan.decimation == 0 && !plan.doublesColumns &&
           plan.map.periodic.outputs != 0;
#else
    static_cast<void>(plan);
    return false;
#endif
}

// Rows upper and lower, each resampled, averaged into out; only where averagesInOnePass.
void resampleAveraged(const ScalePlan& plan, std::uint8_t* out, const std::uint8_t* upper,
                      const std::uint8_t* lower) {
#if !defined(SCALING_PLAIN_ONLY)
    plan.kernels->resampleAveraged(out, upper, lower, plan.map);
#else
    static_cast<void>(plan);
    static_cast<void>(out);
    static_cast<void>(upper);
    static_cast<void>(lower);
#endif
}

// Whether the band's next target row after the one walk has just passed comes from source row r.
bool nextRowFrom(const Band& band, const Walk& walk, std::int64_t r) {
    return walk.t < band.endRow && (walk.t >= band.plan.rows.count || walk.s == r);
}

// The average of rows r and r + 1 resampled into out, each resampled at most once, in as few
// passes as the rows at hand allow. walk stands just past out's row.
void makeBlendedRow(const Band& band, HeldRows& held, const Walk& walk, std::uint8_t* out,
                    std::int64_t r) {
    const ScalePlan& plan = band.plan;
    const std::uint8_t* upper = held.find(r);
    const std::uint8_t* lower = held.find(r + 1);
    if (upper != nullptr && lower != nullptr) {
        average(plan, out, upper, lower);
    } else if (upper == nullptr && lower != nullptr && lower != out) {
        resampleBlending(plan, out, held.sourceRow(r), lower, out);
    } else if (upper == nullptr && lower != nullptr) {
        plain::blendLine(out, held.sourceRow(r), plan.sourceWidth, plan.targetWidth,
                         plan.midpointFraction);
    } else if (upper == nullptr && averagesInOnePass(plan) && !nextRowFrom(band, walk, r + 1)) {
        // Neither row is at hand and row r + 1 is not wanted on its own next: both resampled and
        // averaged in one pass, nothing made ahead.
        resampleAveraged(plan, out, held.sourceRow(r), held.sourceRow(r + 1));
    } else {
        if (upper == nullptr) {
            resample(plan, out, held.sourceRow(r));
            upper = out;
        }
        // Row r + 1 goes where it is needed next, if that is in the band; else into this row,
        // or, when this row holds row r itself, blended in sample by sample.
        const std::int64_t ahead = nextOtherRow(band, walk, r);
        if (ahead >= 0) {
            resampleBlending(plan, band.rowAt(ahead), held.sourceRow(r + 1), upper, out);
            held.hold(r + 1, band.rowAt(ahead));
        } else if (upper != out) {
            resampleBlending(plan, out, held.sourceRow(r + 1), upper, out);
        } else {
            plain::blendLine(out, held.sourceRow(r + 1), plan.sourceWidth, plan.targetWidth,
                             plan.midpointFraction);
        }
    }
    held.forget(out);
}

void scaleBand(const ScalePlan& plan, std::uint8_t* target, const std::uint8_t* source,
               std::int64_t sourceFirstRow, std::int64_t firstRow, std::int64_t endRow) {
    if (plan.copiesColumns && plan.copiesRows) {
        plan.copy(target, source + (firstRow - sourceFirstRow) * plan.sourceWidth,
                  (endRow - firstRow) * plan.targetWidth);
        return;
    }
    if (decimates(plan.rows)) {
        // An exact reduction down the plane: every target row is one source row, made once.
        for (std::int64_t t = firstRow; t < endRow; ++t) {
            resample(plan, target + (t - firstRow) * plan.targetWidth,
                     source + (t * plan.rows.intPart - sourceFirstRow) * plan.sourceWidth);
        }
        return;
    }
    const Band band{plan, target, firstRow, endRow};
    HeldRows held(plan, source, sourceFirstRow);
    Walk walk = walkAt(plan, firstRow);
    RowSource previous{-1, false};
    const std::uint8_t* previousOut = nullptr;
    for (std::int64_t t = firstRow; t < endRow; ++t) {
        const RowSource from = step(plan, walk);
        std::uint8_t* out = band.rowAt(t);
        if (from.row == previous.row && from.blend == previous.blend) {
            plan.copy(out, previousOut, plan.targetWidth);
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

}  // namespace

bool preparePlan(ScalePlan& plan, const RowKernels* kernels, std::int32_t sourceWidth,
                 std::int32_t sourceHeight, std::int32_t targetWidth, std::int32_t targetHeight,
                 float midpointFraction) {
    plan.sourceWidth = sourceWidth;
    plan.sourceHeight = sourceHeight;
    plan.targetWidth = targetWidth;
    plan.targetHeight = targetHeight;
    plan.midpointFraction = midpointFraction;
    plan.rows = steppingOf(sourceHeight, targetHeight, midpointFraction);
    plan.copiesRows = copiesRow(plan.rows, sourceHeight, targetHeight);
    const Stepping columns = steppingOf(sourceWidth, targetWidth, midpointFraction);
    plan.copiesColumns = copiesRow(columns, sourceWidth, targetWidth);
    plan.kernels = nullptr;
    plan.decimation = 0;
    plan.doublesColumns = false;
    plan.copy = copyWithMemcpy;
#if !defined(SCALING_PLAIN_ONLY)
    if (kernels == nullptr) {
        return true;
    }
    plan.copy = kernels->copy;
    if (plan.copiesColumns) {
        plan.kernels = kernels;  // to average rows; nothing is resampled
        return true;
    }
    if (decimates(columns)) {
        plan.kernels = kernels;
        plan.decimation = columns.intPart;
        return true;
    }
    if (doubles(columns, sourceWidth, targetWidth)) {
        plan.kernels = kernels;
        plan.doublesColumns = true;
        return true;
    }
    const RowKernels& chosen = kernelsFor(*kernels, sourceWidth, targetWidth);
    ColumnMap& map = plan.map;
    map.length = targetWidth;
    map.shape = chosen.shape;
    map.usesMasks = chosen.usesMasks;
    // Only what the chosen kernels read: offsets and blends, and for the vector ones the blocks
    // and their masks. Offsets and blocks (4-byte fields) first, keeping their alignment.
    const std::int64_t padded = paddedLengthFor(targetWidth, map.shape);
    const std::int64_t offsetBytes = padded * std::int64_t{sizeof(std::uint32_t)};
    const std::int64_t blockBytes =
        map.usesMasks ? blockCountFor(targetWidth, map.shape) * std::int64_t{sizeof(ShuffleBlock)}
                      : 0;
    const std::int64_t maskBytes = map.usesMasks ? maskBytesFor(targetWidth, map.shape) : 0;
    const std::int64_t size = offsetBytes + blockBytes + padded + maskBytes;
    plan.storage.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size)]);
    if (!plan.storage) {
        return false;
    }
    std::uint8_t* bytes = plan.storage.get();
    map.offset = reinterpret_cast<std::uint32_t*>(bytes);
    map.blocks = map.usesMasks ? reinterpret_cast<ShuffleBlock*>(bytes + offsetBytes) : nullptr;
    map.blend = bytes + offsetBytes + blockBytes;
    map.masks = map.usesMasks ? map.blend + padded : nullptr;
    Walk walk;
    fillColumnMap(map, steppingOf(sourceWidth, targetWidth, midpointFraction), sourceWidth,
                  targetWidth, walk);
    findPeriod(map, targetWidth);
    plan.kernels = &chosen;
#else
    static_cast<void>(kernels);
#endif
    return true;
}

void scalePlaneWith(const RowKernels* kernels, std::uint8_t* target, const std::uint8_t* source,
                    std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t targetWidth,
                    std::int32_t targetHeight, float midpointFraction) {
    if (target == nullptr || source == nullptr ||
        !sizesValid(sourceWidth, sourceHeight, targetWidth, targetHeight)) {
        return;
    }
#if !defined(SCALING_PLAIN_ONLY)
    // A target of a few hundred samples is made faster in closed form than through a plan; the
    // plain variant keeps its row walk, against which the others are tested.
    if (kernels != nullptr && isSmallTarget(targetWidth, targetHeight)) {
        scaleSmallPlane(target, source, sourceWidth, sourceHeight, targetWidth, targetHeight,
                        midpointFraction);
        return;
    }
#endif
    ScalePlan plan;
    if (!preparePlan(plan, kernels, sourceWidth, sourceHeight, targetWidth, targetHeight,
                     midpointFraction)) {
        // The plain row walk needs no memory and makes the same bytes.
        preparePlan(plan, nullptr, sourceWidth, sourceHeight, targetWidth, targetHeight,
                    midpointFraction);
    }
    scaleBand(plan, target, source, 0, 0, targetHeight);
}

}  // namespace detail

ScalePlan* makeScalePlan(std::int32_t sourceWidth, std::int32_t sourceHeight,
                         std::int32_t targetWidth, std::int32_t targetHeight,
                         float midpointFraction) {
    if (!detail::sizesValid(sourceWidth, sourceHeight, targetWidth, targetHeight)) {
        return nullptr;
    }
    std::unique_ptr<ScalePlan> plan(new (std::nothrow) ScalePlan);
    if (!plan || !detail::preparePlan(*plan, detail::currentVariant().kernels, sourceWidth,
                                      sourceHeight, targetWidth, targetHeight, midpointFraction)) {
        return nullptr;
    }
    return plan.release();
}

void releaseScalePlan(ScalePlan* plan) {
    delete plan;
}

SourceRows sourceRowsFor(const ScalePlan* plan, std::int32_t firstRow, std::int32_t rowCount) {
    return detail::rowsFor(plan, firstRow, rowCount);
}

void scalePlaneRows(const ScalePlan* plan, std::uint8_t* target, const std::uint8_t* source,
                    std::int32_t sourceFirstRow, std::int32_t firstRow, std::int32_t rowCount) {
    const SourceRows needed = detail::rowsFor(plan, firstRow, rowCount);
    if (needed.count == 0 || target == nullptr || source == nullptr || sourceFirstRow < 0 ||
        sourceFirstRow > needed.first) {
        return;
    }
    detail::scaleBand(*plan, target, source, sourceFirstRow, firstRow,
                      std::int64_t{firstRow} + rowCount);
}

}  // namespace scaling
