// SPDX-License-Identifier: MIT
// The element's thread pool: every job of every batch runs exactly once, whether a batch has more
// jobs than threads or fewer, and run returns only when all of them have.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "band_pool.hpp"

namespace {

TEST(BandPool, EveryJobOfEveryBatchRunsOnce) {
    for (unsigned threads : {1u, 2u, 5u}) {
        gstreamer_scale::BandPool pool(threads);
        EXPECT_EQ(pool.threads(), threads);
        std::vector<std::atomic<int>> runs(64);
        for (unsigned batch = 0; batch < 2000; ++batch) {
            const unsigned count = batch % 17;  // 0 .. 16 jobs: none, fewer and more than threads
            for (auto& r : runs)
                r.store(0);
            auto job = [&](unsigned i) { runs[i].fetch_add(1); };
            pool.run(count, job);
            for (unsigned i = 0; i < runs.size(); ++i)
                ASSERT_EQ(runs[i].load(), i < count ? 1 : 0)
                    << threads << " threads, batch " << batch << ", job " << i;
        }
    }
}

// A batch takes the caller and at most the helpers it asks for, whichever workers are awake:
// a small frame wakes no thread.
TEST(BandPool, NoMoreThreadsThanTheBatchAsksFor) {
    gstreamer_scale::BandPool pool(5);
    for (unsigned batch = 0; batch < 600; ++batch) {
        const unsigned helpers = batch % 3;  // 0, 1, 2 after batches that woke others
        std::mutex mutex;
        std::set<std::thread::id> threads;
        std::atomic<int> runs{0};
        auto job = [&](unsigned) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                threads.insert(std::this_thread::get_id());
            }
            runs.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        };
        pool.run(12, job, helpers);
        ASSERT_EQ(runs.load(), 12) << "batch " << batch;
        ASSERT_LE(threads.size(), helpers + 1) << "batch " << batch;
        if (helpers == 0) {
            ASSERT_EQ(*threads.begin(), std::this_thread::get_id()) << "batch " << batch;
        }
    }
}

}  // namespace
