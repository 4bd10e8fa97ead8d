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
}

void BandPool::runJobs(unsigned count, JobFunction function, void* context) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        function_ = function;
        context_ = context;
        count_ = count;
        next_ = 0;
        busy_ = static_cast<unsigned>(workers_.size());
        ++batch_;
    }
    start_.notify_all();
    takeJobs();
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [this] { return busy_ == 0; });
}

// Jobs are taken one at a time, so a thread that got a small band takes the next one.
void BandPool::takeJobs() {
    for (;;) {
        unsigned job;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (next_ == count_)
                return;
            job = next_++;
        }
        function_(context_, job);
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
        bool last;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            last = --busy_ == 0;
        }
        if (last)
            finished_.notify_one();
    }
}

}  // namespace gstreamer_scale
