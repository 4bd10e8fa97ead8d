#include "mapped_scaler.hpp"

#include <memory>
#include <new>

#include "column_map.hpp"
#include "plain.hpp"
#include "small_plane.hpp"
#include "stepping.hpp"

namespace scaling::detail {

namespace {

// A row shorter than one vector block, or a reduction past what the shuffle windows span, gets no
// vector block at all: the per-sample kernels then do the same work without building masks.
const RowKernels& kernelsFor(const RowKernels& kernels, std::int64_t sourceLength,
                             std::int64_t targetLength) {
    const bool vectorBlocks =
        targetLength >= kernels.shape.blockWidth() && sourceLength <= kMaxWindows * targetLength;
    return vectorBlocks ? kernels : scalarKernels();
}

// A line is mapped in chunks of this many samples, on the stack: scaleLine allocates nothing.
constexpr std::int64_t kLineChunk = 512;

// Everything one plane call works with, in one piece: the column map of a whole target row and
// the two working rows. Small targets keep it on the stack, larger ones take one heap block.
class PlaneMemory {
  public:
    bool build(const Stepping& step, std::int64_t sourceLength, std::int64_t targetLength,
               const BlockShape& shape, bool withMasks) {
        const std::int64_t padded = paddedLengthFor(targetLength, shape);
        const std::int64_t blocks = blockCountFor(targetLength, shape);
        const std::int64_t offsetBytes = padded * std::int64_t{sizeof(std::uint32_t)};
        const std::int64_t blockBytes = blocks * std::int64_t{sizeof(ShuffleBlock)};
        const std::int64_t size = offsetBytes + blockBytes + padded +
                                  maskBytesFor(targetLength, shape) + 2 * targetLength;
        std::uint8_t* bytes = inline_;
        if (size > kInlineBytes) {
            heap_.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size)]);
            if (!heap_) {
                return false;
            }
            bytes = heap_.get();
        }
        // Offsets and blocks (4-byte fields) first, keeping their alignment; bytes after.
        map_.offset = reinterpret_cast<std::uint32_t*>(bytes);
        map_.blocks = reinterpret_cast<ShuffleBlock*>(bytes + offsetBytes);
        map_.blend = bytes + offsetBytes + blockBytes;
        map_.masks = map_.blend + padded;
        work0_ = map_.masks + maskBytesFor(targetLength, shape);
        work1_ = work0_ + targetLength;
        map_.length = targetLength;
        map_.shape = shape;
        map_.withMasks = withMasks;
        ColumnWalk walk;
        fillColumnMap(map_, step, sourceLength, targetLength, walk);
        return true;
    }
    const ColumnMap& map() const { return map_; }
    std::uint8_t* work0() const { return work0_; }
    std::uint8_t* work1() const { return work1_; }

  private:
    static constexpr std::int64_t kInlineBytes = 16384;
    alignas(64) std::uint8_t inline_[kInlineBytes];
    std::unique_ptr<std::uint8_t[]> heap_;
    ColumnMap map_;
    std::uint8_t* work0_ = nullptr;
    std::uint8_t* work1_ = nullptr;
};

// The resampled rows at hand, by source row: two working rows and the target row most recently
// resampled in place (target rows are written once, so it stays valid).
class ResampledRows {
  public:
    ResampledRows(const RowKernels& kernels, const ColumnMap* map, const std::uint8_t* source,
                  std::int64_t sourceFirstRow, std::int64_t sourceWidth, std::uint8_t* work0,
                  std::uint8_t* work1)
        : kernels_(kernels),
          map_(map),
          source_(source),
          sourceFirstRow_(sourceFirstRow),
          sourceWidth_(sourceWidth) {
        work_[0].data = work0;
        work_[1].data = work1;
    }

    // Null when row r has not been resampled or is no longer held. Without a map the rows are
    // the source rows themselves.
    const std::uint8_t* find(std::int64_t r) const {
        if (map_ == nullptr) {
            return source_ + (r - sourceFirstRow_) * sourceWidth_;
        }
        if (inPlace_.row == r) {
            return inPlace_.data;
        }
        if (work_[0].row == r) {
            return work_[0].data;
        }
        return work_[1].row == r ? work_[1].data : nullptr;
    }

    // Resamples row r into a target row. With `blended`, also writes there the average of
    // `upper` and row r, in the same pass.
    void resampleInPlace(std::uint8_t* target, std::int64_t r, const std::uint8_t* upper = nullptr,
                         std::uint8_t* blended = nullptr) {
        resample(target, r, upper, blended);
        inPlace_ = {r, target};
    }

    // Resamples row r into the working row that does not hold `keep`; `blended` as above.
    const std::uint8_t* resampleToWork(std::int64_t r, const std::uint8_t* keep,
                                       const std::uint8_t* upper = nullptr,
                                       std::uint8_t* blended = nullptr) {
        Held& into = work_[0].data == keep ? work_[1] : work_[0];
        resample(into.data, r, upper, blended);
        into.row = r;
        return into.data;
    }

  private:
    void resample(std::uint8_t* into, std::int64_t r, const std::uint8_t* upper,
                  std::uint8_t* blended) {
        const std::uint8_t* row = source_ + (r - sourceFirstRow_) * sourceWidth_;
        if (blended == nullptr) {
            kernels_.resample(into, row, *map_);
        } else {
            kernels_.resampleBlending(into, row, *map_, upper, blended);
        }
    }

    struct Held {
        std::int64_t row = -1;
        std::uint8_t* data = nullptr;
    };
    const RowKernels& kernels_;
    const ColumnMap* map_;
    const std::uint8_t* source_;
    std::int64_t sourceFirstRow_;
    std::int64_t sourceWidth_;
    Held inPlace_;
    Held work_[2];
};

}  // namespace

void scaleLineMapped(const RowKernels& chosenKernels, std::uint8_t* target,
                     const std::uint8_t* source, std::int32_t sourceLength,
                     std::int32_t targetLength, float midpointFraction) {
    if (target == nullptr || source == nullptr || sourceLength < 1 || targetLength < 1) {
        return;
    }
    const Stepping step = steppingOf(sourceLength, targetLength, midpointFraction);
    if (copiesRow(step, sourceLength, targetLength)) {
        chosenKernels.copy(target, source, targetLength);
        return;
    }
    const RowKernels& kernels = kernelsFor(chosenKernels, sourceLength, targetLength);
    // kLineChunk is a whole number of blocks of every shape, so a chunk needs no more padding.
    static_assert(kLineChunk % 64 == 0);
    std::uint32_t offsets[kLineChunk];
    std::uint8_t blends[kLineChunk];
    ShuffleBlock blocks[kLineChunk / 16];
    std::uint8_t masks[kLineChunk * kMaxWindows * 2];
    ColumnMap map;
    map.offset = offsets;
    map.blend = blends;
    map.shape = kernels.shape;
    map.withMasks = kernels.usesMasks;
    map.blocks = blocks;
    map.masks = masks;
    ColumnWalk walk;
    while (walk.t < targetLength) {
        const std::int64_t first = walk.t;
        const std::int64_t left = targetLength - first;
        map.length = left < kLineChunk ? left : kLineChunk;
        fillColumnMap(map, step, sourceLength, targetLength, walk);
        kernels.resample(target + first, source, map);
    }
}

void scalePlaneMapped(const RowKernels& kernels, std::uint8_t* target, const std::uint8_t* source,
                      std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t targetWidth,
                      std::int32_t targetHeight, float midpointFraction) {
    if (isSmallTarget(targetWidth, targetHeight)) {
        scaleSmallPlane(target, source, sourceWidth, sourceHeight, targetWidth, targetHeight,
                        midpointFraction);
        return;
    }
    scalePlaneRowsMapped(kernels, target, source, 0, sourceWidth, sourceHeight, targetWidth,
                         targetHeight, midpointFraction, 0, targetHeight);
}

void scalePlaneRowsMapped(const RowKernels& chosenKernels, std::uint8_t* target,
                          const std::uint8_t* source, std::int32_t sourceFirstRow,
                          std::int32_t sourceWidth, std::int32_t sourceHeight,
                          std::int32_t targetWidth, std::int32_t targetHeight,
                          float midpointFraction, std::int32_t firstRow, std::int32_t rowCount) {
    if (target == nullptr || source == nullptr || sourceWidth < 1 || sourceHeight < 1 ||
        targetWidth < 1 || targetHeight < 1 || firstRow < 0 || rowCount < 1 ||
        rowCount > targetHeight - firstRow || sourceFirstRow < 0 ||
        sourceFirstRow >= sourceHeight) {
        return;
    }
    const std::int64_t endRow = std::int64_t{firstRow} + rowCount;
    const RowKernels& kernels = kernelsFor(chosenKernels, sourceWidth, targetWidth);
    const Stepping columns = steppingOf(sourceWidth, targetWidth, midpointFraction);
    const Stepping rows = steppingOf(sourceHeight, targetHeight, midpointFraction);

    const bool copies = copiesRow(columns, sourceWidth, targetWidth);
    if (copies && copiesRow(rows, sourceHeight, targetHeight)) {
        // Equal planes: target row t is source row t.
        kernels.copy(target, source + (firstRow - std::int64_t{sourceFirstRow}) * sourceWidth,
                     std::int64_t{targetWidth} * rowCount);
        return;
    }
    PlaneMemory memory;
    if (!copies &&
        !memory.build(columns, sourceWidth, targetWidth, kernels.shape, kernels.usesMasks)) {
        // The plain scaler needs less memory; its output is the same.
        plain::scalePlane(target, source, sourceWidth, sourceHeight, targetWidth, targetHeight,
                          midpointFraction);
        return;
    }
    // Row r of the source plane is at source + (r - sourceFirstRow) * sourceWidth.
    ResampledRows resampled(kernels, copies ? nullptr : &memory.map(), source, sourceFirstRow,
                            sourceWidth, memory.work0(), memory.work1());

    // The same row walk as the plain scaler, in closed form per target row: source row r,
    // averaged with row r + 1 when the error term has reached the midpoint. The repeated rows at
    // the bottom are the last source row, unblended. A blend with a row past the last (only a
    // fraction below 0.5 asks for one) averages the last row with itself, which changes nothing.
    // The walk's state at firstRow, in closed form; past the walked rows it stays where the walk
    // ended.
    const std::int64_t walked = firstRow < rows.count ? firstRow : rows.count;
    std::int64_t s = walked * sourceHeight / targetHeight;
    std::int64_t error = walked * sourceHeight % targetHeight;
    std::int64_t previousRow = -1;
    bool previousBlend = false;
    const std::uint8_t* previous = nullptr;
    for (std::int64_t t = firstRow; t < endRow; ++t) {
        const std::int64_t r = s;
        bool blend = false;
        if (t < rows.count) {
            blend = error >= rows.midpoint && r + 1 < sourceHeight;
            s += rows.intPart;
            error += rows.fractPart;
            if (error >= targetHeight) {
                error -= targetHeight;
                ++s;
            }
        }
        std::uint8_t* out = target + (t - firstRow) * static_cast<std::int64_t>(targetWidth);
        if (r == previousRow && blend == previousBlend) {
            kernels.copy(out, previous, targetWidth);
        } else if (!blend) {
            if (const std::uint8_t* held = resampled.find(r)) {
                if (held != out) {  // else made in place ahead of time, below
                    kernels.copy(out, held, targetWidth);
                }
            } else {
                resampled.resampleInPlace(out, r);
            }
        } else {
            const std::uint8_t* upper = resampled.find(r);
            if (upper == nullptr) {
                upper = resampled.resampleToWork(r, resampled.find(r + 1));
            }
            if (const std::uint8_t* lower = resampled.find(r + 1)) {
                kernels.average(out, upper, lower, targetWidth);
            } else {
                // When the next target row is row r + 1 unblended (every enlargement after a
                // blend), resample it there at once: no working row to copy. Either way the blend
                // is made in the same pass.
                const bool nextIsLower =
                    t + 1 < endRow && s == r + 1 &&
                    !(t + 1 < rows.count && error >= rows.midpoint && s + 1 < sourceHeight);
                if (nextIsLower) {
                    resampled.resampleInPlace(out + targetWidth, r + 1, upper, out);
                } else {
                    resampled.resampleToWork(r + 1, upper, upper, out);
                }
            }
        }
        previousRow = r;
        previousBlend = blend;
        previous = out;
    }
}

}  // namespace scaling::detail
