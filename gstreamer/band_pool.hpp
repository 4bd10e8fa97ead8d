// SPDX-License-Identifier: MIT
// Worker threads for the bands of one frame: started once, given a batch of jobs per frame, so no
// thread is started and nothing is allocated while the stream runs.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace gstreamer_scale {

// The name every worker thread has (at most 15 bytes, as Linux keeps them).
inline constexpr char kThreadName[] = "bresenham-band";

class BandPool {
  public:
    // threads - 1 workers; the thread that calls run is the last one.
    explicit BandPool(unsigned threads);
    ~BandPool();
    BandPool(const BandPool&) = delete;
    BandPool& operator=(const BandPool&) = delete;

    unsigned threads() const { return static_cast<unsigned>(workers_.size()) + 1; }

    // Calls job(i) once for every i in 0 .. count - 1, spread over the caller and at most helpers
    // workers, and returns when all have returned. Not to be called from two threads at once.
    template <class Job>
    void run(unsigned count, Job& job, unsigned helpers = ~0u) {
        runJobs(
            count, [](void* context, unsigned i) { (*static_cast<Job*>(context))(i); }, &job,
            helpers);
    }

  private:
    using JobFunction = void (*)(void*, unsigned);
    struct Batch {
        std::uint64_t number;
        JobFunction function;
        void* context;
        unsigned count;
        unsigned helpers;  // workers to wake
    };
    void runJobs(unsigned count, JobFunction function, void* context, unsigned helpers);
    void takeJobs(const Batch& batch);
    void work();
    void stop();

    std::mutex mutex_;
    std::condition_variable start_;
    std::condition_variable finished_;
    std::vector<std::thread> workers_;
    // Under mutex_: the batch handed out last, the workers that have taken part in it, and
    // whether the workers are to end.
    Batch batch_{0, nullptr, nullptr, 0, 0};
    unsigned woken_ = 0;
    bool stopping_ = false;
    // The next job to take, tagged with its batch's number (the upper bits), so that a worker
    // that wakes after its batch has ended takes nothing from the next one.
    std::atomic<std::uint64_t> ticket_{0};
    std::atomic<unsigned> done_{0};  // jobs of the current batch finished
};

}  // namespace gstreamer_scale
