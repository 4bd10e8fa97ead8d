// SPDX-License-Identifier: MIT
// The threads every bresenhamscale element of the process shares: one of the library's pools, of
// one thread per processor, so that several elements in a pipeline (or in several pipelines) take
// turns on the processors' threads instead of each starting threads of its own. Each frame asks
// for the threads of its element's n-threads.
#pragma once

#include "scaling/thread_pool.hpp"

namespace gstreamer_scale {

// The name every worker thread has (at most 15 bytes, as Linux keeps them).
inline constexpr char kThreadName[] = "bresenham-band";

// Made at the first call and kept to the end of the process, as a pipeline may still be
// streaming while the process ends; a child of fork() makes one of its own. Any thread may call
// it. std::bad_alloc where the pool cannot be made.
scaling::ThreadPool& sharedPool();

}  // namespace gstreamer_scale
