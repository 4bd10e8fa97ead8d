// SPDX-License-Identifier: MIT
// The sizes and percentages every contender is measured at, and how long each case is measured.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

namespace bench {

struct SweepPoint {
    int width;
    int height;
    int percent;
};

inline const std::pair<int, int> kSweepSources[] = {
    {640, 480}, {1280, 720}, {1920, 1080}, {3840, 2160}};

inline std::vector<SweepPoint> sweepPoints() {
    std::vector<SweepPoint> points;
    for (const auto& [w, h] : kSweepSources) {
        // 3, 7, 13, 17, 42 and 87: reductions whose step is not whole, below the windows' reach
        // and between the whole ones.
        for (int percent : {1,  3,  7,   10,  13,  17,  25,  33,  42,  50,  66, 75,
                            87, 99, 100, 101, 125, 150, 200, 250, 300, 400, 500}) {
            points.push_back({w, h, percent});
        }
    }
    return points;
}

// Set by --sweep-timing (bench_main.cpp): the plane, height-only, frame, image and threads cases
// then take the repetitions and the time per repetition that timeCase gives them (the memory-rate
// cases their own), in place of the command line's, so that the full run fits in a few minutes
// (the placement and pitch cases, registered on load, keep the command line's). Without it (the
// smoke test, a filtered run) the command line decides.
inline bool& sweepTiming() {
    static bool on = false;
    return on;
}

// Repetitions and time per repetition by the bytes a case writes: small cases need more of both
// to rise above the machine's noise, a case of hundreds of megabytes is one pass per repetition.
inline benchmark::internal::Benchmark* timeCase(benchmark::internal::Benchmark* b,
                                                std::int64_t bytesWritten) {
    if (!sweepTiming())
        return b;
    if (bytesWritten >= std::int64_t{64} << 20)
        return b->Repetitions(5)->MinTime(1e-9);
    if (bytesWritten >= std::int64_t{8} << 20)
        return b->Repetitions(10)->MinTime(0.01);
    return b->Repetitions(20)->MinTime(0.01);
}

// One pass untimed first, so that a case of one pass per repetition times neither the first touch
// of its memory nor the first use of a pool; then the timed passes.
template <typename Pass>
void timePasses(benchmark::State& state, Pass pass) {
    pass();
    for (auto _ : state) {
        pass();
        benchmark::ClobberMemory();
    }
}

// The cold form (cases registered with UseManualTime): before each pass, outside its timed span,
// flush drops what the pass reads and writes from the caches, as a decoder's fresh frame comes
// from memory. Each pass is timed on its own with the steady clock: an empty span measures some
// 30 ns here, where PauseTiming and ResumeTiming would add 0.6 us a pass.
template <typename Flush, typename Pass>
void timeColdPasses(benchmark::State& state, Flush flush, Pass pass) {
    pass();
    for (auto _ : state) {
        flush();
        const auto start = std::chrono::steady_clock::now();
        pass();
        benchmark::ClobberMemory();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

void registerPlaneBenchmarks();
void registerFrameBenchmarks();
void registerThreadBenchmarks();
void registerImageBenchmarks();
void registerPercentBenchmarks();
void registerSizedBenchmarks();
void registerBottomUpBenchmarks();
void registerSample16Benchmarks();

}  // namespace bench
