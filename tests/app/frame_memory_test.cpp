// SPDX-License-Identifier: MIT
// FrameMemory: blocks come back frame after frame, what it keeps stays bounded whatever the sizes
// do, and running out of memory still ends in OpenCV's out-of-memory error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include <opencv2/core.hpp>

#include "frame_memory.hpp"
#include "frame_pipeline.hpp"

namespace {

// One frame's images as the pipeline makes them: an output, three planes, and the planes of a
// shorter last band, all released together at the end.
struct FrameSizes {
    cv::Size output;
    int bandRows;
    int lastBandRows;
};

std::size_t runFrame(FrameMemory& memory, const FrameSizes& sizes) {
    cv::Mat output, planes[3];
    output.allocator = &memory;
    for (cv::Mat& plane : planes)
        plane.allocator = &memory;
    output.create(sizes.output, CV_8UC3);
    std::size_t requested = output.total() * output.elemSize();
    for (int rows : {sizes.bandRows, sizes.lastBandRows}) {
        for (cv::Mat& plane : planes) {
            plane.create(rows, sizes.output.width, CV_8UC1);
            requested += plane.total();
        }
    }
    return requested;
}

// The memory under one test's FrameMemory: it counts blocks and runs out on demand. FrameMemory
// takes plain functions, which reach the heap of the test running now; each test makes its own.
class CountingHeap {
  public:
    CountingHeap() {
        EXPECT_EQ(current_, nullptr) << "one heap at a time";
        current_ = this;
    }
    CountingHeap(const CountingHeap&) = delete;
    CountingHeap& operator=(const CountingHeap&) = delete;
    // The FrameMemory, made after the heap, is gone by now: it must have given back every block.
    ~CountingHeap() {
        EXPECT_EQ(outstanding, 0) << "blocks never given back, or given back twice";
        current_ = nullptr;
    }

    static void* obtain(std::size_t bytes) {
        CountingHeap& heap = *current_;
        if (heap.failuresLeft > 0) {
            --heap.failuresLeft;
            return nullptr;
        }
        ++heap.outstanding;
        ++heap.obtainCalls;
        return std::malloc(bytes);
    }

    static void give(void* block) {
        --current_->outstanding;
        std::free(block);
    }

    int failuresLeft = 0;  // obtain fails while this is above 0
    int outstanding = 0;   // blocks obtained and not given back
    int obtainCalls = 0;   // blocks obtained

  private:
    static inline CountingHeap* current_ = nullptr;
};

TEST(FrameMemory, ASteadyRunObtainsNoMemoryAfterItsFirstFrames) {
    CountingHeap heap;
    FrameMemory memory(CountingHeap::obtain, CountingHeap::give);
    const FrameSizes sizes[] = {{{5760, 3240}, 30, 7}, {{640, 480}, 480, 480}, {{4, 1}, 1, 1}};
    for (const FrameSizes& size : sizes) {
        runFrame(memory, size);
        runFrame(memory, size);  // the previous size's blocks idle out here
        const int calls = heap.obtainCalls;
        const std::size_t kept = memory.keptBlocks();
        for (int frame = 0; frame < 5; ++frame)
            runFrame(memory, size);
        EXPECT_EQ(heap.obtainCalls, calls) << size.output;
        EXPECT_EQ(memory.keptBlocks(), kept) << size.output;
    }
}

TEST(FrameMemory, WhatItKeepsIsBoundedByTheLastFrameWhateverTheSizes) {
    FrameMemory memory;
    // A slider storm: growing, shrinking, and jumping between extremes, on a 1920 x 1080 frame.
    std::vector<FrameSizes> storm;
    for (int percent = 0; percent <= 500; percent += 7)
        storm.push_back({{1920 * percent / 100 / 4 * 4 + 4, 1080 * percent / 100 + 1}, 64, 9});
    for (int percent = 500; percent >= 0; percent -= 13)
        storm.push_back({{1920 * percent / 100 / 4 * 4 + 4, 1080 * percent / 100 + 1}, 64, 9});
    for (int jump = 0; jump < 20; ++jump)
        storm.push_back(jump % 2 ? FrameSizes{{9600, 5400}, 10, 3} : FrameSizes{{8, 2}, 2, 1});
    for (const FrameSizes& sizes : storm) {
        const std::size_t requested = runFrame(memory, sizes);
        // Every kept block was taken this frame, by a request of at least half its size.
        EXPECT_LE(memory.keptBytes(), 2 * requested) << sizes.output;
        EXPECT_LE(memory.keptBlocks(), FrameMemory::maxKeptBlocks);
    }
}

cv::UMatData* allocateRows(FrameMemory& memory, int rows) {
    const int sizes[] = {rows, 1000};
    std::size_t steps[2] = {};
    return memory.allocate(2, sizes, CV_8UC1, nullptr, steps, cv::ACCESS_RW, cv::USAGE_DEFAULT);
}

TEST(FrameMemory, KeptBlocksAreGivenUpBeforeARequestFails) {
    CountingHeap heap;
    FrameMemory memory(CountingHeap::obtain, CountingHeap::give);
    cv::UMatData* alive = allocateRows(memory, 10);
    memory.deallocate(allocateRows(memory, 1000));
    ASSERT_EQ(memory.keptBlocks(), 1u);

    heap.failuresLeft = 1;  // the first try fails, the one after giving up the kept block succeeds
    cv::UMatData* big = allocateRows(memory, 5000);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(memory.keptBlocks(), 0u);
    EXPECT_EQ(heap.outstanding, 2);

    heap.failuresLeft = 2;
    try {
        allocateRows(memory, 5000);
        ADD_FAILURE() << "no error without memory";
    } catch (const cv::Exception& error) {
        EXPECT_EQ(error.code, cv::Error::StsNoMem);
    }
    memory.deallocate(big);
    memory.deallocate(alive);
    // None lost, none freed twice.
    EXPECT_EQ(heap.outstanding, static_cast<int>(memory.keptBlocks()));
}

// The pool's blocks go back when the slider reaches 0, though such a frame makes no image.
TEST(FrameMemory, AFrameThatMakesNoImageStillGivesIdleBlocksBack) {
    struct Case {
        const char* name;
        cv::Mat frame;
        int percent;
    };
    const Case cases[] = {{"0 %", cv::Mat(240, 320, CV_8UC3, cv::Scalar::all(9)), 0},
                          {"a width brought down to 0", cv::Mat(10, 100, CV_8UC3), 2},
                          {"an empty frame", cv::Mat(), 150}};
    const FrameMemory& pool = *frameMemory();
    const cv::Mat large(240, 320, CV_8UC3, cv::Scalar::all(7));
    for (const Case& c : cases) {
        FrameImages images;
        scaleFrame(large, 500, images);
        releaseFrameImages(images);
        ASSERT_GE(pool.keptBytes(), 1600u * 1200u * 3u);
        scaleFrame(c.frame, c.percent, images);
        releaseFrameImages(images);
        EXPECT_EQ(pool.keptBytes(), 0u) << c.name;
    }
}

}  // namespace
