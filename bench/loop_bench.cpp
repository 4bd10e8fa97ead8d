// SPDX-License-Identifier: MIT
// The viewer's frame loop as a user runs it: read a frame, scale it, show both windows, release,
// wait 10 ms for a key; with the viewer's own functions, or with cv::resize in place of
// scaleFrame. Prints, as one JSON object, per stage the median time and the mean minor page faults
// per frame over the frames after the warm-up. Needs a display (the benchmark script starts a
// private Xvfb).
//   loop_bench CLIP PERCENT scaleFrame|nearest|linear FRAMES WARMUP [THREADS]
// THREADS is OpenCV's thread count, 1 unless given (0: OpenCV's own default, as the viewer runs).
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/highgui.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "frame_pipeline.hpp"
#include "viewer_windows.hpp"
#include "x_display.hpp"

namespace {

constexpr int keyWaitMilliseconds = 10;  // as the viewer's loop waits

enum Stage { readStage, scaleStage, showStage, releaseStage, waitStage, stageCount };
constexpr const char* stageNames[stageCount] = {"read", "scale", "show", "release", "wait"};

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

struct Mark {
    std::chrono::steady_clock::time_point time;
    long faults;
};

Mark now() {
    return {std::chrono::steady_clock::now(), minorFaults()};
}

struct Samples {
    std::vector<double> milliseconds[stageCount];
    std::vector<double> frameMilliseconds;
    long faults[stageCount] = {};
};

// One measured frame's stages, from its marks.
void record(const Mark (&marks)[stageCount + 1], Samples& samples) {
    for (int stage = 0; stage < stageCount; ++stage) {
        const std::chrono::duration<double, std::milli> spent =
            marks[stage + 1].time - marks[stage].time;
        samples.milliseconds[stage].push_back(spent.count());
        samples.faults[stage] += marks[stage + 1].faults - marks[stage].faults;
    }
    samples.frameMilliseconds.push_back(
        std::chrono::duration<double, std::milli>(marks[stageCount].time - marks[0].time).count());
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0.0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// The command line.
struct Options {
    std::string clip;
    int percent = 0;
    std::string contender;
    int interpolation = -1;  // cv::resize's, or -1 for scaleFrame
    int frames = 0;
    int warmUp = 0;
    int threads = 1;
};

// nullopt, after saying why, for a command line loop_bench does not take.
std::optional<Options> optionsOf(int argc, char** argv) {
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr,
                     "usage: loop_bench CLIP PERCENT scaleFrame|nearest|linear FRAMES "
                     "WARMUP [THREADS]\n");
        return std::nullopt;
    }
    Options options;
    options.clip = argv[1];
    options.percent = std::atoi(argv[2]);
    options.contender = argv[3];
    options.frames = std::atoi(argv[4]);
    options.warmUp = std::atoi(argv[5]);
    if (options.contender == "nearest")
        options.interpolation = cv::INTER_NEAREST;
    else if (options.contender == "linear")
        options.interpolation = cv::INTER_LINEAR;
    else if (options.contender != "scaleFrame") {
        std::fprintf(stderr, "loop_bench: unknown contender %s\n", options.contender.c_str());
        return std::nullopt;
    }
    options.threads = argc == 7 ? std::atoi(argv[6]) : 1;
    return options;
}

// What the loop measured: each stage's times and page faults over the frames after the warm-up,
// the frames shown and their size.
struct Run {
    Samples samples;
    cv::Size frameSize;
    int shown = 0;
};

Run runLoop(cv::VideoCapture& capture, const Options& options) {
    cv::Mat frame;
    FrameImages images;
    cv::Mat resized;  // cv::resize's output, kept from frame to frame as OpenCV users do
    Run run;
    for (; run.shown < options.frames; ++run.shown) {
        Mark marks[stageCount + 1];
        marks[0] = now();
        if (!capture.read(frame) || frame.empty())
            break;
        marks[readStage + 1] = now();
        run.frameSize = frame.size();
        const cv::Mat* output = &images.output;
        if (options.interpolation < 0) {
            scaleFrame(frame, options.percent, images);
        } else {
            const cv::Size size = computeTargetSize(frame.cols, frame.rows, options.percent);
            if (size.area() > 0)
                cv::resize(frame, resized, size, 0, 0, options.interpolation);
            output = &resized;
        }
        marks[scaleStage + 1] = now();
        showFrameAndOutput(frame, *output);
        marks[showStage + 1] = now();
        releaseFrameImages(images);
        marks[releaseStage + 1] = now();
        cv::waitKey(keyWaitMilliseconds);
        marks[waitStage + 1] = now();
        if (run.shown >= options.warmUp)
            record(marks, run.samples);
    }
    return run;
}

void printReport(const Options& options, const Run& run, int measured) {
    std::printf(
        "{\"contender\": \"%s\", \"percent\": %d, \"width\": %d, \"height\": %d, "
        "\"frames\": %d",
        options.contender.c_str(), options.percent, run.frameSize.width, run.frameSize.height,
        measured);
    long totalFaults = 0;
    for (int stage = 0; stage < stageCount; ++stage) {
        std::printf(", \"%s_ms\": %.4f, \"%s_faults\": %.2f", stageNames[stage],
                    median(run.samples.milliseconds[stage]), stageNames[stage],
                    static_cast<double>(run.samples.faults[stage]) / measured);
        totalFaults += run.samples.faults[stage];
    }
    std::printf(", \"frame_ms\": %.4f, \"frame_faults\": %.2f}\n",
                median(run.samples.frameMilliseconds), static_cast<double>(totalFaults) / measured);
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Options> options = optionsOf(argc, argv);
    if (!options)
        return 2;
    if (options->threads > 0)
        cv::setNumThreads(options->threads);  // one, as the rest of the benchmark

    cv::VideoCapture capture(options->clip);
    if (!capture.isOpened()) {
        std::fprintf(stderr, "loop_bench: cannot open %s\n", options->clip.c_str());
        return 1;
    }
    const std::optional<cv::Size> screen = reachableScreenSize();
    if (!screen) {
        std::fprintf(stderr, "loop_bench: no X display\n");
        return 1;
    }
    createViewerWindows({static_cast<int>(capture.get(cv::CAP_PROP_FRAME_WIDTH)),
                         static_cast<int>(capture.get(cv::CAP_PROP_FRAME_HEIGHT))},
                        *screen);

    const Run run = runLoop(capture, *options);
    const int measured = run.shown - options->warmUp;
    if (measured < 1) {
        std::fprintf(stderr, "loop_bench: only %d frames in %s\n", run.shown,
                     options->clip.c_str());
        return 1;
    }
    printReport(*options, run, measured);
    capture.release();
    cv::destroyAllWindows();
    return 0;
}
