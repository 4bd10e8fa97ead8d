// SPDX-License-Identifier: MIT
#include "scaling/thread_pool.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace scaling {

namespace {

// How long a thread with nothing to do spins before it sleeps: a caller waiting for the workers'
// last jobs, and a worker after a batch (the next call of a loop comes within microseconds).
// Waking a sleeping thread takes longer than that wait is likely to (the waker's system call alone
// about 10 us on a virtual machine, the woken thread running some 40 us later).
constexpr std::chrono::microseconds kSpin{100};
// The least work left that a caller wakes a sleeping worker for: about twice what the call and
// the woken thread's late start cost.
constexpr std::chrono::microseconds kWorthWaking{100};

// One call of run, on its caller's stack. Queued while it has jobs nobody has taken and room for
// another worker.
struct Batch {
    void (*function)(void*, unsigned);
    void* context;
    unsigned count;
    unsigned next = 0;              // the next job to take; under the pool's mutex
    unsigned seats = 0;             // workers that may still join; under the mutex
    std::atomic<unsigned> done{0};  // jobs returned; changed under the mutex, read without it
    bool queued = false;            // the queue's links, under the mutex
    Batch* before = nullptr;
    Batch* after = nullptr;
};

// A moment's pause in a spin loop, which leaves the core to its other hardware thread.
inline void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Spins until ready() or kSpin has passed; whether ready() came true. The processor is offered
// to other threads now and then, for a machine with more threads than processors.
template <class Ready>
bool spinUntil(Ready ready) {
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (;;) {
        for (int i = 0; i < 256; ++i) {
            if (ready()) {
                return true;
            }
            pause();
        }
        if (std::chrono::steady_clock::now() >= until) {
            return ready();
        }
        std::this_thread::yield();
    }
}

// Takes the mutex, trying for a while before sleeping on it: it is held only for a few
// instructions, and a thread that sleeps on it costs its holder a system call to wake.
void lockSoon(std::unique_lock<std::mutex>& lock) {
    for (int i = 0; i < 1024; ++i) {
        if (lock.try_lock()) {
            return;
        }
        pause();
    }
    lock.lock();
}

}  // namespace

struct ThreadPool::State {
    std::mutex mutex;
    std::condition_variable work;      // a batch was queued, or the pool is ending
    std::condition_variable finished;  // some batch's last job returned
    // The queue of batches with jobs left and seats for workers, under the mutex.
    Batch* first = nullptr;
    Batch* last = nullptr;
    // Changed under the mutex, read by spinning threads without it.
    std::atomic<bool> queued{false};  // first != nullptr
    std::atomic<bool> stopping{false};
    // Workers spinning for a batch, which need no wake-up call; changed by them alone.
    std::atomic<unsigned> spinning{0};
    std::vector<std::thread> workers;
    pid_t owner = getpid();  // a child of fork() has none of the workers

    void queue(Batch& batch) {
        batch.before = last;
        batch.after = nullptr;
        (last != nullptr ? last->after : first) = &batch;
        last = &batch;
        batch.queued = true;
        queued.store(true, std::memory_order_release);
    }

    void unqueue(Batch& batch) {
        if (!batch.queued) {
            return;
        }
        (batch.before != nullptr ? batch.before->after : first) = batch.after;
        (batch.after != nullptr ? batch.after->before : last) = batch.before;
        batch.queued = false;
        queued.store(first != nullptr, std::memory_order_release);
    }

    // Under the mutex, with a job of batch left: takes it, and unqueues the batch if it was the
    // last.
    unsigned take(Batch& batch) {
        const unsigned index = batch.next++;
        if (batch.next == batch.count) {
            unqueue(batch);
        }
        return index;
    }

    // Under the mutex. Whether the caller of batch may be gone: the last job was counted, and
    // the batch is not to be touched again.
    bool count(Batch& batch) {
        const unsigned jobs = batch.count;
        if (batch.done.fetch_add(1, std::memory_order_release) + 1 == jobs) {
            finished.notify_all();
            return true;
        }
        return false;
    }

    // Under the mutex: whether a wake-up call is wanted, for the first queued batch, with jobs
    // left and seats for workers, that the workers spinning cannot all take. Each worker that
    // joins a batch makes the next call, so a caller makes at most one, and a batch that its
    // caller finishes alone wakes nobody more. A spinning worker is counted even while the
    // system has it off its processor: then its batch is left to the threads that are running.
    bool wantsWorker() const {
        return first != nullptr && spinning.load(std::memory_order_acquire) < first->seats;
    }

    // A worker joins the first queued batch and takes its jobs until none is left.
    void serve() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            if (first == nullptr && !stopping.load(std::memory_order_relaxed)) {
                lock.unlock();
                spinning.fetch_add(1, std::memory_order_acq_rel);
                const bool woken = spinUntil([this] {
                    return queued.load(std::memory_order_acquire) ||
                           stopping.load(std::memory_order_acquire);
                });
                spinning.fetch_sub(1, std::memory_order_acq_rel);
                lockSoon(lock);
                if (woken) {
                    continue;  // the jobs may be gone by now: then it spins again
                }
                work.wait(lock, [this] {
                    return first != nullptr || stopping.load(std::memory_order_relaxed);
                });
            }
            if (stopping.load(std::memory_order_relaxed)) {
                return;
            }
            Batch& batch = *first;
            if (--batch.seats == 0) {
                unqueue(batch);
            }
            unsigned index = take(batch);
            const bool wake = wantsWorker();
            lock.unlock();
            if (wake) {
                work.notify_one();
            }
            for (;;) {
                batch.function(batch.context, index);
                lockSoon(lock);
                // The batch lives while a job of it has not been counted: here, under the lock.
                if (count(batch) || batch.next == batch.count) {
                    break;
                }
                index = take(batch);
                lock.unlock();
            }
        }
    }

    void stop() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping.store(true, std::memory_order_release);
        }
        work.notify_all();
        for (std::thread& worker : workers) {
            worker.join();
        }
        workers.clear();
    }
};

ThreadPool::ThreadPool(unsigned threads) : state_(new State) {
    const unsigned processors = processorCount();
    const unsigned wanted = threads == 0 ? processors : std::min(threads, processors);
    try {
        state_->workers.reserve(wanted - 1);
    } catch (...) {
        delete state_;
        throw;
    }
    for (unsigned i = 1; i < wanted; ++i) {
        try {
            state_->workers.emplace_back([this] { state_->serve(); });
        } catch (const std::system_error&) {
            break;  // the threads started so far do the work
        }
    }
}

ThreadPool::~ThreadPool() {
    if (getpid() != state_->owner) {
        // A child of fork(): the workers are the parent's, so there is nothing to join, and the
        // mutex may have been held by one of them. The state is left as it is.
        return;
    }
    state_->stop();
    delete state_;
}

unsigned ThreadPool::threads() const {
    return static_cast<unsigned>(state_->workers.size()) + 1;
}

unsigned ThreadPool::processorCount() {
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) {
            return static_cast<unsigned>(count);
        }
    }
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

void ThreadPool::runJobs(unsigned count, JobFunction function, void* context, unsigned threads) {
    State& state = *state_;
    if (count == 0) {
        return;
    }
    const unsigned seats = std::min(
        {threads == 0 ? ~0u : threads - 1, count - 1, static_cast<unsigned>(state.workers.size())});
    if (seats == 0 || getpid() != state.owner) {
        for (unsigned i = 0; i < count; ++i) {
            function(context, i);
        }
        return;
    }
    Batch batch;
    batch.function = function;
    batch.context = context;
    batch.count = count;
    batch.seats = seats;
    std::unique_lock<std::mutex> lock(state.mutex, std::defer_lock);
    lockSoon(lock);
    state.queue(batch);
    unsigned index = state.take(batch);
    // A spinning worker takes a job with no wake-up call (and makes the call for the next one
    // itself). With none, the caller makes the call only once its own jobs so far show that the
    // jobs left take long enough to be worth it: the call costs the caller time, and the woken
    // worker starts late.
    bool called = state.spinning.load(std::memory_order_acquire) > 0;
    lock.unlock();
    const auto start = std::chrono::steady_clock::now();
    for (unsigned mine = 1;; ++mine) {
        function(context, index);
        lockSoon(lock);
        state.count(batch);
        if (batch.next == batch.count) {
            break;
        }
        index = state.take(batch);
        const unsigned left = batch.count - batch.next + 1;  // the one just taken among them
        const bool wanted = !called && state.wantsWorker();
        lock.unlock();
        // Outside the lock, which the woken worker would otherwise find held.
        if (wanted && (std::chrono::steady_clock::now() - start) * left / mine >= kWorthWaking) {
            state.work.notify_one();
            called = true;
        }
    }
    lock.unlock();
    const auto finished = [&] { return batch.done.load(std::memory_order_acquire) == count; };
    if (!spinUntil(finished)) {
        lockSoon(lock);
        state.finished.wait(lock, finished);
    }
}

}  // namespace scaling
