// SPDX-License-Identifier: MIT
// The library's thread pool: every job of every batch runs exactly once and run returns only when
// all have, with batches from several callers at once and from inside a job; work worth it wakes
// a sleeping worker; the pool is capped at the processors, and a child of fork() still runs its
// jobs.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "scaling/thread_pool.hpp"

namespace {

// Runs batches of 0 .. 16 jobs (none, fewer and more than the threads) and checks each job ran
// once and had returned when run did.
void runBatches(scaling::ThreadPool& pool, unsigned batches, const char* who) {
    std::vector<std::atomic<int>> runs(16);
    for (unsigned batch = 0; batch < batches; ++batch) {
        const unsigned count = batch % 17;
        for (auto& r : runs) {
            r.store(0, std::memory_order_relaxed);
        }
        auto job = [&](unsigned i) {
            if (i % 3 == 0) {
                std::this_thread::yield();  // so that the jobs end out of order
            }
            runs[i].fetch_add(1, std::memory_order_relaxed);
        };
        pool.run(count, job);
        for (unsigned i = 0; i < runs.size(); ++i) {
            ASSERT_EQ(runs[i].load(std::memory_order_relaxed), i < count ? 1 : 0)
                << who << ", batch " << batch << ", job " << i;
        }
    }
}

TEST(ThreadPool, EveryJobOfEveryBatchRunsOnce) {
    for (unsigned threads : {1u, 2u, 5u}) {
        scaling::ThreadPool pool(threads);
        EXPECT_EQ(pool.threads(), std::min(threads, scaling::ThreadPool::processorCount()));
        runBatches(pool, 2000, "one caller");
    }
}

TEST(ThreadPool, BatchesOfSeveralCallersAtOnce) {
    scaling::ThreadPool pool(3);
    std::vector<std::thread> callers;
    for (int c = 0; c < 4; ++c) {
        callers.emplace_back([&] { runBatches(pool, 1000, "one of four callers"); });
    }
    for (std::thread& caller : callers) {
        caller.join();
    }
}

// Work worth waking a worker for gets one, though every worker sleeps: the caller's first job
// takes 1 ms, so the seven left look worth it, and each later job the caller runs waits until a
// worker has run one (10 s at most, which only a pool that never wakes one reaches).
TEST(ThreadPool, WorkWorthItWakesASleepingWorker) {
    scaling::ThreadPool pool(2);
    if (pool.threads() < 2) {
        GTEST_SKIP() << "one processor";
    }
    for (int round = 0; round < 3; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the workers go to sleep
        const std::thread::id caller = std::this_thread::get_id();
        std::atomic<int> byWorkers{0};
        std::atomic<int> first{1};
        auto job = [&](unsigned) {
            if (std::this_thread::get_id() != caller) {
                byWorkers.fetch_add(1);
            } else if (first.exchange(0) == 1) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            } else {
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (byWorkers.load() == 0 && std::chrono::steady_clock::now() < until) {
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
                }
            }
        };
        pool.run(8, job);
        ASSERT_GT(byWorkers.load(), 0) << "round " << round;
    }
}

// A job may run a batch of its own on the same pool.
TEST(ThreadPool, JobsMayRunBatches) {
    scaling::ThreadPool pool(3);
    for (int round = 0; round < 200; ++round) {
        std::atomic<int> inner{0};
        auto nested = [&](unsigned) {
            auto count = [&](unsigned) { inner.fetch_add(1); };
            pool.run(3, count);
        };
        pool.run(4, nested);
        ASSERT_EQ(inner.load(), 12) << "round " << round;
    }
}

// A batch runs on at most as many threads as it has jobs and as its caller asks for, whichever
// workers are awake from the batch before; one thread is the caller alone. Each case runs in a
// row of its own, and then the cases in turn, so that a batch asking for few threads follows one
// that woke more (whose workers still spin for work).
TEST(ThreadPool, NoMoreThreadsThanJobsOrAskedFor) {
    scaling::ThreadPool pool(0);
    EXPECT_EQ(pool.threads(), scaling::ThreadPool::processorCount());
    const struct {
        unsigned jobs;
        unsigned threads;
        unsigned most;
    } cases[] = {{1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {12, 1, 1}, {12, 2, 2}, {12, 3, 3}, {3, 8, 3}};
    constexpr int kCases = int(sizeof cases / sizeof cases[0]);
    constexpr int kRounds = 100;
    for (int step = 0; step < 2 * kCases * kRounds; ++step) {
        const bool inTurn = step >= kCases * kRounds;
        const auto& c = inTurn ? cases[step % kCases] : cases[step / kRounds];
        const int round = inTurn ? step / kCases - kRounds : step % kRounds;
        std::mutex mutex;
        std::set<std::thread::id> threads;
        std::atomic<unsigned> runs{0};
        auto job = [&](unsigned) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                threads.insert(std::this_thread::get_id());
            }
            runs.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        };
        pool.run(c.jobs, job, c.threads);
        ASSERT_EQ(runs.load(), c.jobs);
        ASSERT_LE(threads.size(), std::min(c.most, pool.threads()))
            << c.jobs << " jobs on " << c.threads << " threads, round " << round
            << (inTurn ? " of the cases in turn" : "");
        if (c.most == 1) {
            ASSERT_EQ(*threads.begin(), std::this_thread::get_id());
        }
    }
}

TEST(ThreadPool, CappedAtTheProcessors) {
    const unsigned processors = scaling::ThreadPool::processorCount();
    EXPECT_GE(processors, 1u);
    EXPECT_LE(processors, std::max(1u, std::thread::hardware_concurrency()));
    scaling::ThreadPool pool(1000000000u);
    EXPECT_EQ(pool.threads(), processors);
}

// Not in the label threads: a fork of a process with threads is not for ThreadSanitizer. The
// child holds none of the parent's workers: its runs go on the calling thread, and destroying the
// parent's pool there must not join threads that are not there.
TEST(ThreadPoolAfterFork, TheChildRunsEveryJobAndDropsThePool) {
    auto pool = std::make_unique<scaling::ThreadPool>(4);
    std::atomic<int> runs{0};
    auto job = [&](unsigned) { runs.fetch_add(1); };
    pool->run(8, job);  // the workers have run
    ASSERT_EQ(runs.load(), 8);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // No gtest assertion here: the child answers through its exit status alone.
        runs.store(0);
        pool->run(8, job);
        pool.reset();
#if SCALING_TESTS_EMULATED
        // qemu-user fails an assertion of its own when a forked child of a process with threads
        // starts a thread.
        _exit(runs.load() == 8 ? 0 : 1);
#else
        scaling::ThreadPool own(4);
        own.run(8, job);
        _exit(runs.load() == 16 ? 0 : 1);
#endif
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
