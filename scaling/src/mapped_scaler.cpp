#include "mapped_scaler.hpp"

#include <cstring>
#include <memory>
#include <new>

#include "column_map.hpp"
#include "plain.hpp"
#include "stepping.hpp"

namespace scaling::detail {

namespace {

// A line is mapped in chunks of this many samples, on the stack: scaleLine allocates nothing.
constexpr std::int64_t kLineChunk = 512;

template <typename T>
std::unique_ptr<T[]> allocate(std::int64_t count) {
    return std::unique_ptr<T[]>(new (std::nothrow) T[static_cast<std::size_t>(count)]);
}

// The column map of a whole target row, on the heap.
class RowMap {
  public:
    bool build(const Stepping& step, std::int64_t sourceLength, std::int64_t targetLength,
               int groupsPerBlock) {
        offsets_ = allocate<std::uint32_t>(targetLength);
        blends_ = allocate<std::uint8_t>(targetLength);
        blocks_ = allocate<ShuffleBlock>(blockCountFor(targetLength, groupsPerBlock) + 1);
        masks_ = allocate<std::uint8_t>(maskBytesFor(targetLength, groupsPerBlock) + 1);
        if (!offsets_ || !blends_ || !blocks_ || !masks_) {
            return false;
        }
        map_.length = targetLength;
        map_.offset = offsets_.get();
        map_.blend = blends_.get();
        map_.groupsPerBlock = groupsPerBlock;
        map_.blocks = blocks_.get();
        map_.masks = masks_.get();
        ColumnWalk walk;
        fillColumnMap(map_, step, sourceLength, targetLength, walk);
        return true;
    }
    const ColumnMap& map() const { return map_; }

  private:
    std::unique_ptr<std::uint32_t[]> offsets_;
    std::unique_ptr<std::uint8_t[]> blends_;
    std::unique_ptr<ShuffleBlock[]> blocks_;
    std::unique_ptr<std::uint8_t[]> masks_;
    ColumnMap map_;
};

// The resampled rows at hand, by source row: two working rows and the target row most recently
// resampled in place (target rows are written once, so it stays valid).
class ResampledRows {
  public:
    ResampledRows(const RowKernels& kernels, const ColumnMap* map, const std::uint8_t* source,
                  std::int64_t sourceWidth, std::uint8_t* work0, std::uint8_t* work1)
        : kernels_(kernels), map_(map), source_(source), sourceWidth_(sourceWidth) {
        work_[0].data = work0;
        work_[1].data = work1;
    }

    // Null when row r has not been resampled or is no longer held. Without a map the rows are
    // the source rows themselves.
    const std::uint8_t* find(std::int64_t r) const {
        if (map_ == nullptr) {
            return source_ + r * sourceWidth_;
        }
        for (const Held& held : {inPlace_, work_[0], work_[1]}) {
            if (held.row == r) {
                return held.data;
            }
        }
        return nullptr;
    }

    void resampleInPlace(std::uint8_t* target, std::int64_t r) {
        kernels_.resample(target, source_ + r * sourceWidth_, *map_);
        inPlace_ = {r, target};
    }

    // Resamples row r into the working row that does not hold `keep`.
    const std::uint8_t* resampleToWork(std::int64_t r, const std::uint8_t* keep) {
        Held& into = work_[0].data == keep ? work_[1] : work_[0];
        kernels_.resample(into.data, source_ + r * sourceWidth_, *map_);
        into.row = r;
        return into.data;
    }

  private:
    struct Held {
        std::int64_t row = -1;
        std::uint8_t* data = nullptr;
    };
    const RowKernels& kernels_;
    const ColumnMap* map_;
    const std::uint8_t* source_;
    std::int64_t sourceWidth_;
    Held inPlace_;
    Held work_[2];
};

}  // namespace

void scaleLineMapped(const RowKernels& kernels, std::uint8_t* target, const std::uint8_t* source,
                     std::int32_t sourceLength, std::int32_t targetLength, float midpointFraction) {
    if (target == nullptr || source == nullptr || sourceLength < 1 || targetLength < 1) {
        return;
    }
    const Stepping step = steppingOf(sourceLength, targetLength, midpointFraction);
    if (copiesRow(step, sourceLength, targetLength)) {
        std::memcpy(target, source, static_cast<std::size_t>(targetLength));
        return;
    }
    std::uint32_t offsets[kLineChunk];
    std::uint8_t blends[kLineChunk];
    ShuffleBlock blocks[kLineChunk / kGroupWidth];
    std::uint8_t masks[kLineChunk * kMaxWindows * 2];
    ColumnMap map;
    map.offset = offsets;
    map.blend = blends;
    map.groupsPerBlock = kernels.groupsPerBlock;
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
    if (target == nullptr || source == nullptr || sourceWidth < 1 || sourceHeight < 1 ||
        targetWidth < 1 || targetHeight < 1) {
        return;
    }
    const Stepping columns = steppingOf(sourceWidth, targetWidth, midpointFraction);
    const Stepping rows = steppingOf(sourceHeight, targetHeight, midpointFraction);
    const auto width = static_cast<std::size_t>(targetWidth);

    RowMap rowMap;
    std::unique_ptr<std::uint8_t[]> work0, work1;
    const bool copies = copiesRow(columns, sourceWidth, targetWidth);
    if (!copies) {
        work0 = allocate<std::uint8_t>(targetWidth);
        work1 = allocate<std::uint8_t>(targetWidth);
        if (!work0 || !work1 ||
            !rowMap.build(columns, sourceWidth, targetWidth, kernels.groupsPerBlock)) {
            // The plain scaler needs less memory; its output is the same.
            plain::scalePlane(target, source, sourceWidth, sourceHeight, targetWidth, targetHeight,
                              midpointFraction);
            return;
        }
    }
    ResampledRows resampled(kernels, copies ? nullptr : &rowMap.map(), source, sourceWidth,
                            work0.get(), work1.get());

    // The same row walk as the plain scaler, in closed form per target row: source row r,
    // averaged with row r + 1 when the error term has reached the midpoint. The repeated rows at
    // the bottom are the last source row, unblended. A blend with a row past the last (only a
    // fraction below 0.5 asks for one) averages the last row with itself, which changes nothing.
    std::int64_t s = 0;
    std::int64_t error = 0;
    std::int64_t previousRow = -1;
    bool previousBlend = false;
    const std::uint8_t* previous = nullptr;
    for (std::int64_t t = 0; t < targetHeight; ++t) {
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
        std::uint8_t* out = target + t * static_cast<std::int64_t>(targetWidth);
        if (r == previousRow && blend == previousBlend) {
            std::memcpy(out, previous, width);
        } else if (!blend) {
            if (const std::uint8_t* held = resampled.find(r)) {
                std::memcpy(out, held, width);
            } else {
                resampled.resampleInPlace(out, r);
            }
        } else {
            const std::uint8_t* upper = resampled.find(r);
            if (upper == nullptr) {
                upper = resampled.resampleToWork(r, resampled.find(r + 1));
            }
            const std::uint8_t* lower = resampled.find(r + 1);
            if (lower == nullptr) {
                lower = resampled.resampleToWork(r + 1, upper);
            }
            kernels.average(out, upper, lower, targetWidth);
        }
        previousRow = r;
        previousBlend = blend;
        previous = out;
    }
}

}  // namespace scaling::detail
