// SPDX-License-Identifier: MIT
// The pool every element shares: one for all callers, however many ask at once, of one thread
// per processor, its workers named as the element's.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "named_threads.hpp"
#include "shared_pool.hpp"

namespace {

TEST(SharedPool, OnePoolForEveryCallerWithNamedWorkers) {
    constexpr int kCallers = 6;
    std::vector<scaling::ThreadPool*> seen(kCallers, nullptr);
    std::atomic<bool> go{false};
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c)
        callers.emplace_back([&, c] {
            while (!go.load())
                std::this_thread::yield();
            scaling::ThreadPool& pool = gstreamer_scale::sharedPool();
            std::atomic<int> runs{0};
            auto job = [&](unsigned) { runs.fetch_add(1); };
            pool.run(8, job);
            seen[c] = runs.load() == 8 ? &pool : nullptr;
        });
    go.store(true);
    for (std::thread& caller : callers)
        caller.join();
    for (int c = 0; c < kCallers; ++c)
        EXPECT_EQ(seen[c], &gstreamer_scale::sharedPool()) << "caller " << c;
    const unsigned threads = gstreamer_scale::sharedPool().threads();
    EXPECT_EQ(threads, scaling::ThreadPool::processorCount());
    EXPECT_EQ(namedThreads(gstreamer_scale::kThreadName), int(threads) - 1);
}

}  // namespace
