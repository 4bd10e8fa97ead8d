// SPDX-License-Identifier: MIT
// Memory for the images the pipeline makes and releases every frame. Released blocks are kept and
// handed out again, so a steady run does not have the kernel map and zero fresh pages for every
// frame (large blocks would otherwise go back to the system on every release).
#pragma once

#include <cstddef>
#include <mutex>

#include <opencv2/core.hpp>

// A cv::MatAllocator that keeps released blocks for reuse. A request takes the smallest kept block
// that holds it and is at most twice its size. Kept blocks are bounded: when no image of this
// allocator is alive any more (the end of a frame), blocks that have not been taken since the
// previous such moment are freed, and never more than maxKeptBlocks are kept. If memory cannot be
// had, the kept blocks are freed and the request tried once more; if that fails too, it throws
// OpenCV's out-of-memory error. Giving a block back never needs memory, so releasing an image
// cannot fail.
class FrameMemory : public cv::MatAllocator {
  public:
    using Obtain = void* (*)(std::size_t bytes);  // null when there is no memory
    using Give = void (*)(void* block);

    static constexpr std::size_t maxKeptBlocks = 32;

    // obtain and give default to 64-byte aligned blocks of the C heap; tests pass their own.
    FrameMemory();
    FrameMemory(Obtain obtain, Give give);
    ~FrameMemory() override;
    FrameMemory(const FrameMemory&) = delete;
    FrameMemory& operator=(const FrameMemory&) = delete;

    cv::UMatData* allocate(int dims, const int* sizes, int type, void* data, std::size_t* step,
                           cv::AccessFlag flags, cv::UMatUsageFlags usageFlags) const override;
    bool allocate(cv::UMatData* data, cv::AccessFlag flags,
                  cv::UMatUsageFlags usageFlags) const override;
    void deallocate(cv::UMatData* data) const override;

    // What the end of a frame does, for a frame that made no image: when no image of this
    // allocator is alive, blocks not taken since the previous end of a frame are freed.
    void endFrame() const;

    std::size_t keptBlocks() const;
    std::size_t keptBytes() const;

  private:
    struct Block {
        void* data;
        std::size_t size;
        bool idle;  // kept since the last end of a frame without being taken
    };

    void* take(std::size_t& bytes) const;
    void keep(void* data, std::size_t size) const;
    void removeLocked(std::size_t index) const;
    void freeIdleLocked() const;
    void freeAll() const;

    Obtain obtain_;
    Give give_;
    mutable std::mutex mutex_;
    // Oldest first. Of fixed size, so that keeping a block, which releasing an image does from a
    // noexcept destructor, never has to allocate.
    mutable Block kept_[maxKeptBlocks] = {};
    mutable std::size_t keptCount_ = 0;
    mutable std::size_t alive_ = 0;  // blocks handed out and not yet given back
};

// The allocator of every image scaleFrame makes. It is never destroyed: images are
// reference-counted, so one may be released after every static destructor has run (an image with
// static storage, or one another thread holds when the program ends).
FrameMemory* frameMemory();
