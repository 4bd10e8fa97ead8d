// Every contender on one thread: OpenCV's own thread pool is switched off before anything runs.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include "sweep.hpp"

int main(int argc, char** argv) {
    cv::setNumThreads(1);
    bench::registerFrameBenchmarks();
    bench::registerPlaneBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
