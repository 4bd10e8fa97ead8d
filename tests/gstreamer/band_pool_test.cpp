// SPDX-License-Identifier: MIT
// The element's thread pool: every job of every batch runs exactly once, whether a batch has more
// jobs than threads or fewer, and run returns only when all of them have.
#include <gtest/gtest.h>

#include <atomic>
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

}  // namespace
