// SPDX-License-Identifier: MIT
#include "band_pool.hpp"

#include <pthread.h>

#include <algorithm>
#include <chrono>

namespace gstreamer_scale {

namespace {

constexpr unsigned kJobBits = 24;  // jobs per batch below 2^24; the batch number above them
constexpr std::uint64_t kJobMask = (std::uint64_t{1} << kJobBits) - 1;
// How long the caller spins for the workers' last jobs before it sleeps: waking it again would
// take about as long.
constexpr std::chrono::microseconds kSpin{100};

}  // namespace

BandPool::BandPool(unsigned threads) {
    try {
        for (unsigned i = 1; i < threads; ++i) {
            workers_.emplace_back([this] { work(); });
            // Named here rather than by the worker, so that every worker has its name once the
            // pool is made: the element's threads show as its own in top, a debugger and /proc.
            pthread_setname_np(workers_.back().native_handle(), kThreadName);
        }
    } catch (...) {
        stop();  // the workers already started, which would otherwise end the process
        throw;
    }
}

BandPool::~BandPool() {
    stop();
}

void BandPool::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    start_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
    workers_.clear();
}

// Jobs are taken without a lock, so the caller never waits for a worker that has woken but holds
// no job: a worker that wakes late finds nothing left and sleeps again. Waking a thread is a
// system call that can take longer than a band (tens of microseconds on a virtual machine, more
// for several at once), so the caller wakes one worker and each worker the next while jobs are
// left.
void BandPool::runJobs(unsigned count, JobFunction function, void* context, unsigned helpers) {
    Batch batch;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        count &= unsigned(kJobMask);
        helpers = std::min({helpers, threads() - 1, count > 0 ? count - 1 : 0});
        batch = {batch_.number + 1, function, context, count, helpers};
        batch_ = batch;
        done_.store(0, std::memory_order_relaxed);
        woken_ = 0;
        ticket_.store(batch.number << kJobBits, std::memory_order_release);
    }
    if (batch.helpers > 0)
        start_.notify_one();
    takeJobs(batch);
    const auto until = std::chrono::steady_clock::now() + kSpin;
    while (std::chrono::steady_clock::now() < until) {
        if (done_.load(std::memory_order_acquire) == batch.count)
            return;
        std::this_thread::yield();
    }
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [&] { return done_.load(std::memory_order_acquire) == batch.count; });
}

void BandPool::takeJobs(const Batch& batch) {
    std::uint64_t ticket = ticket_.load(std::memory_order_acquire);
    for (;;) {
        if (ticket >> kJobBits != batch.number || (ticket & kJobMask) >= batch.count)
            return;
        if (!ticket_.compare_exchange_weak(ticket, ticket + 1, std::memory_order_acq_rel))
            continue;  // ticket now holds the value another thread left
        batch.function(batch.context, static_cast<unsigned>(ticket & kJobMask));
        if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == batch.count) {
            // Under the lock, so the caller cannot miss it between its test and its sleep.
            std::lock_guard<std::mutex> lock(mutex_);
            finished_.notify_one();
        }
        ticket = ticket_.load(std::memory_order_acquire);
    }
}

void BandPool::work() {
    std::uint64_t seen = 0;
    for (;;) {
        Batch batch;
        bool wakeNext = false;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            start_.wait(lock, [&] { return stopping_ || batch_.number != seen; });
            if (stopping_)
                return;
            batch = batch_;
            seen = batch.number;
            // No more workers than the batch asked for, even those awake already.
            if (woken_ == batch.helpers)
                continue;
            ++woken_;
            const std::uint64_t ticket = ticket_.load(std::memory_order_acquire);
            wakeNext = woken_ < batch.helpers && ticket >> kJobBits == batch.number &&
                       (ticket & kJobMask) + 1 < batch.count;
        }
        if (wakeNext)
            start_.notify_one();
        takeJobs(batch);
    }
}

}  // namespace gstreamer_scale
