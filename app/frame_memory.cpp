// SPDX-License-Identifier: MIT
#include "frame_memory.hpp"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// As OpenCV's own allocator aligns its images.
constexpr std::size_t blockAlignment = 64;

void* obtainAligned(std::size_t bytes) {
    void* block = nullptr;
    return posix_memalign(&block, blockAlignment, bytes == 0 ? 1 : bytes) == 0 ? block : nullptr;
}

}  // namespace

FrameMemory::FrameMemory() : FrameMemory(obtainAligned, std::free) {}

FrameMemory::FrameMemory(Obtain obtain, Give give) : obtain_(obtain), give_(give) {}

FrameMemory::~FrameMemory() {
    freeAll();
}

cv::UMatData* FrameMemory::allocate(int dims, const int* sizes, int type, void* data,
                                    std::size_t* step, cv::AccessFlag, cv::UMatUsageFlags) const {
    // The layout OpenCV's own allocator gives: rows packed, steps from the last dimension up.
    std::size_t total = CV_ELEM_SIZE(type);
    for (int i = dims - 1; i >= 0; --i) {
        if (step != nullptr) {
            if (data != nullptr && step[i] != cv::Mat::AUTO_STEP) {
                CV_Assert(total <= step[i]);
                total = step[i];
            } else {
                step[i] = total;
            }
        }
        total *= static_cast<std::size_t>(sizes[i]);
    }
    std::unique_ptr<cv::UMatData> u(new cv::UMatData(this));  // deleted if take throws
    std::size_t size = total;
    void* block = data != nullptr ? data : take(size);  // take gives the block's own size
    u->data = u->origdata = static_cast<uchar*>(block);
    u->size = size;
    if (data != nullptr)
        u->flags |= cv::UMatData::USER_ALLOCATED;
    return u.release();
}

bool FrameMemory::allocate(cv::UMatData* data, cv::AccessFlag, cv::UMatUsageFlags) const {
    return data != nullptr;
}

void FrameMemory::deallocate(cv::UMatData* u) const {
    if (u == nullptr) {
        return;
    }
    CV_Assert(u->urefcount == 0 && u->refcount == 0);
    if (!(u->flags & cv::UMatData::USER_ALLOCATED)) {
        keep(u->origdata, u->size);
    }
    delete u;
}

void FrameMemory::endFrame() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (alive_ == 0) {
        freeIdleLocked();
    }
}

std::size_t FrameMemory::keptBlocks() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return keptCount_;
}

std::size_t FrameMemory::keptBytes() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < keptCount_; ++i) {
        bytes += kept_[i].size;
    }
    return bytes;
}

// Sets bytes to the size of the block returned.
void* FrameMemory::take(std::size_t& bytes) const {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        std::size_t best = keptCount_;
        for (std::size_t i = 0; i < keptCount_; ++i) {
            // A block more than twice the request is left to idle and be freed: a small frame
            // after a large one must not hold the large one's memory for good.
            const Block& block = kept_[i];
            const bool fits = block.size >= bytes && block.size / 2 <= bytes;
            if (fits && (best == keptCount_ || block.size < kept_[best].size)) {
                best = i;
            }
        }
        if (best != keptCount_) {
            void* data = kept_[best].data;
            bytes = kept_[best].size;
            removeLocked(best);
            ++alive_;
            return data;
        }
    }
    void* data = obtain_(bytes);
    if (data == nullptr) {
        // Kept blocks must not be what makes a frame fail.
        freeAll();
        data = obtain_(bytes);
    }
    if (data == nullptr) {
        // The same error, and message, as OpenCV's own allocator.
        CV_Error_(cv::Error::StsNoMem,
                  ("Failed to allocate %llu bytes", static_cast<unsigned long long>(bytes)));
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    ++alive_;
    return data;
}

void FrameMemory::keep(void* data, std::size_t size) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (keptCount_ == maxKeptBlocks) {
        give_(kept_[0].data);  // the longest kept
        removeLocked(0);
    }
    kept_[keptCount_++] = {data, size, false};
    if (--alive_ == 0) {
        freeIdleLocked();
    }
}

void FrameMemory::removeLocked(std::size_t index) const {
    std::move(kept_ + index + 1, kept_ + keptCount_, kept_ + index);
    --keptCount_;
}

void FrameMemory::freeIdleLocked() const {
    std::size_t stay = 0;
    for (std::size_t i = 0; i < keptCount_; ++i) {
        Block& block = kept_[i];
        if (block.idle) {
            give_(block.data);
        } else {
            block.idle = true;
            kept_[stay++] = block;
        }
    }
    keptCount_ = stay;
}

void FrameMemory::freeAll() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = 0; i < keptCount_; ++i) {
        give_(kept_[i].data);
    }
    keptCount_ = 0;
}

FrameMemory* frameMemory() {
    // Made in static storage, which is never destroyed; making it needs no memory either.
    union NeverDestroyed {
        NeverDestroyed() : memory() {}
        ~NeverDestroyed() {}
        FrameMemory memory;
    };
    static NeverDestroyed pool;
    return &pool.memory;
}
