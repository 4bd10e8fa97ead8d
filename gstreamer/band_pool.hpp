// SPDX-License-Identifier: MIT
// Worker threads for the bands of one frame: started once, given a batch of jobs per frame, so no
// thread is started and nothing is allocated while the stream runs.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace gstreamer_scale {

class BandPool {
  public:
    // threads - 1 workers; the thread that calls run is the last one.
    explicit BandPool(unsigned threads);
    ~BandPool();
    BandPool(const BandPool&) = delete;
    BandPool& operator=(const BandPool&) = delete;

    unsigned threads() const { return static_cast<unsigned>(workers_.size()) + 1; }

    // Calls job(i) once for every i in 0 .. count - 1, spread over the workers and the caller, and
    // returns when all have returned. Not to be called from two threads at once.
    template <class Job>
    void run(unsigned count, Job& job) {
        runJobs(
            count, [](void* context, unsigned i) { (*static_cast<Job*>(context))(i); }, &job);
    }

  private:
    using JobFunction = void (*)(void*, unsigned);
    void runJobs(unsigned count, JobFunction function, void* context);
    void takeJobs();
    void work();
    void stop();

    std::mutex mutex_;
    std::condition_variable start_;
    std::condition_variable finished_;
    std::vector<std::thread> workers_;
    // All under mutex_.
    std::uint64_t batch_ = 0;  // counts the batches handed out; a worker waits for the next one
    bool stopping_ = false;
    JobFunction function_ = nullptr;
    void* context_ = nullptr;
    unsigned count_ = 0;
    unsigned next_ = 0;  // the next job to take
    unsigned done_ = 0;  // jobs finished
};

}  // namespace gstreamer_scale
