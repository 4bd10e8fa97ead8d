// SPDX-License-Identifier: MIT
// Every contender on one thread: OpenCV's own thread pool is switched off before anything runs.
// Only the threads/ cases use more, each its own count.
//   scaling_bench [--sweep-timing] [Google Benchmark flags]
// --sweep-timing gives the sweep's cases their own repetitions and time (sweep.hpp), as the full
// run uses.
#include <benchmark/benchmark.h>

#include <cstring>
#include <opencv2/core.hpp>

#include "sweep.hpp"

int main(int argc, char** argv) {
    cv::setNumThreads(1);
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sweep-timing") == 0)
            bench::sweepTiming() = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    bench::registerFrameBenchmarks();
    bench::registerPlaneBenchmarks();
    bench::registerThreadBenchmarks();
    bench::registerImageBenchmarks();
    bench::registerPercentBenchmarks();
    bench::registerSizedBenchmarks();
    bench::registerBottomUpBenchmarks();
    bench::registerSample16Benchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
