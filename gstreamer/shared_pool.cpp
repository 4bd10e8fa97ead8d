// SPDX-License-Identifier: MIT
#include "shared_pool.hpp"

#include <pthread.h>
#include <unistd.h>

#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace gstreamer_scale {

namespace {

// The library's pool does not name its workers, and a thread starts with the name of the thread
// that started it: so the pool is made on a thread of the element's name, and its workers show
// as the element's in top, a debugger and /proc.
scaling::ThreadPool* makeNamedPool() {
    scaling::ThreadPool* pool = nullptr;
    std::exception_ptr failure;
    try {
        std::thread starter([&] {
            pthread_setname_np(pthread_self(), kThreadName);
            try {
                pool = new scaling::ThreadPool(0);
            } catch (...) {
                failure = std::current_exception();
            }
        });
        starter.join();
    } catch (const std::system_error&) {
        // No thread could start: a pool made here holds the workers that can (maybe none), and
        // the streaming threads scale their frames themselves.
        return new scaling::ThreadPool(0);
    }
    if (failure)
        std::rethrow_exception(failure);
    return pool;
}

}  // namespace

scaling::ThreadPool& sharedPool() {
    static std::mutex mutex;
    static scaling::ThreadPool* pool = nullptr;  // never destroyed: see the header
    static pid_t owner = 0;
    std::lock_guard<std::mutex> lock(mutex);
    if (pool == nullptr || owner != getpid()) {
        pool = makeNamedPool();
        owner = getpid();
    }
    return *pool;
}

}  // namespace gstreamer_scale
