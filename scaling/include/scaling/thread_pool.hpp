// SPDX-License-Identifier: MIT
// Threads kept for the bands (or frames) of many scalings, so that no thread is started per call.
//
// Use: make one pool and keep it; for each piece of work call run(count, job, threads), which calls
// job(i) once for every i in 0 .. count - 1, spread over the calling thread and at most threads - 1
// of the pool's workers, and returns when every call has returned. Each thread takes the next job
// nobody has taken, so jobs may outnumber the threads: a worker that wakes late takes only what is
// left, and a batch small enough for its caller alone is done by it.
//
// Threads: a pool of threads() threads holds threads() - 1 workers, started when it is made and
// ended when it is destroyed; the thread that calls run is the last one. The number asked for is
// capped at processorCount(), and 0 asks for processorCount(): more threads than processors only
// take turns. A worker that cannot be started is left out, so a pool may hold fewer threads than
// it was given (threads() says how many); every job still runs.
//
// Waking: a worker with nothing to do spins for 0.1 ms before it sleeps, so the batches of a loop
// find it awake. A caller wakes a sleeping worker only when its own jobs so far show 0.1 ms of
// work or more left (the wake-up call and the woken thread's late start cost tens of
// microseconds), so a batch too small to pay for it runs on the caller alone.
//
// Any number of threads may call run at once: their batches share the workers, and each caller
// takes jobs of its own batch until none is left, so a batch never waits for a worker busy with
// another one. A job may call run itself, but must not wait for another job of its batch: a batch
// may run on its caller alone. The pool must not be destroyed while run is going on.
//
// Memory: making the pool is the only step that takes memory (std::bad_alloc when it cannot be
// had); run takes none. A job must not throw.
//
// fork(): a child process holds none of its parent's workers. run in a child calls every job on
// the calling thread; a new pool made in the child has workers of its own.
#pragma once

namespace scaling {

class ThreadPool {
  public:
    explicit ThreadPool(unsigned threads = 0);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // The workers and the caller: 1 .. processorCount().
    unsigned threads() const;

    // Calls job(i) for every i in 0 .. count - 1 on at most threads threads, the caller among
    // them (0: as many as the pool holds), and returns when all have returned. Job is anything
    // callable with an unsigned index.
    template <class Job>
    void run(unsigned count, Job& job, unsigned threads = 0) {
        runJobs(count, &callJob<Job>, &job, threads);
    }

    // The processors this process may run on (its affinity mask where the system has one), at
    // least 1.
    static unsigned processorCount();

  private:
    typedef void (*JobFunction)(void* context, unsigned index);
    template <class Job>
    static void callJob(void* context, unsigned index) {
        (*static_cast<Job*>(context))(index);
    }
    void runJobs(unsigned count, JobFunction function, void* context, unsigned threads);

    struct State;
    State* state_;
};

}  // namespace scaling
