// Every contender on one thread: OpenCV's own thread pool is switched off before anything runs.
// Only the threads/ cases use more, each its own count.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include "sweep.hpp"

int main(int argc, char** argv) {
    cv::setNumThreads(1);
    bench::registerFrameBenchmarks();
    bench::registerPlaneBenchmarks();
    bench::registerThreadBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
