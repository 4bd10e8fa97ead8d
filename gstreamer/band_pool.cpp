// SPDX-License-Identifier: MIT
#include "band_pool.hpp"

namespace gstreamer_scale {

BandPool::BandPool(unsigned threads) {
    try {
        for (unsigned i = 1; i < threads; ++i)
            workers_.emplace_back([this] { work(); });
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

// The caller waits for the jobs, not for the workers: one that wakes late finds nothing left and
// sleeps again, so a batch small enough for the caller alone costs no worker's wake-up.
void BandPool::runJobs(unsigned count, JobFunction function, void* context) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        function_ = function;
        context_ = context;
        count_ = count;
        next_ = 0;
        done_ = 0;
        ++batch_;
    }
    if (count > 1)
        start_.notify_all();
    takeJobs();
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [this] { return done_ == count_; });
}

// Jobs are taken one at a time, so a thread that got a small band takes the next one.
void BandPool::takeJobs() {
    for (;;) {
        unsigned job;
        JobFunction function;
        void* context;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (next_ == count_)
                return;
            job = next_++;
            function = function_;
            context = context_;
        }
        function(context, job);
        bool last;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            last = ++done_ == count_;
        }
        if (last)
            finished_.notify_one();
    }
}

void BandPool::work() {
    std::uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            start_.wait(lock, [&] { return stopping_ || batch_ != seen; });
            if (stopping_)
                return;
            seen = batch_;
        }
        takeJobs();
    }
}

}  // namespace gstreamer_scale
