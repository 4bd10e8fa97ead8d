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

double median(std::vector<double> values) {
    if (values.empty())
        return 0.0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr,
                     "usage: loop_bench CLIP PERCENT scaleFrame|nearest|linear FRAMES "
                     "WARMUP [THREADS]\n");
        return 2;
    }
    const std::string clip = argv[1];
    const int percent = std::atoi(argv[2]);
    const std::string contender = argv[3];
    const int frames = std::atoi(argv[4]);
    const int warmUp = std::atoi(argv[5]);
    int interpolation = -1;
    if (contender == "nearest")
        interpolation = cv::INTER_NEAREST;
    else if (contender == "linear")
        interpolation = cv::INTER_LINEAR;
    else if (contender != "scaleFrame") {
        std::fprintf(stderr, "loop_bench: unknown contender %s\n", contender.c_str());
        return 2;
    }
    const int threads = argc == 7 ? std::atoi(argv[6]) : 1;
    if (threads > 0)
        cv::setNumThreads(threads);  // one, as the rest of the benchmark

    cv::VideoCapture capture(clip);
    if (!capture.isOpened()) {
        std::fprintf(stderr, "loop_bench: cannot open %s\n", clip.c_str());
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

    cv::Mat frame;
    FrameImages images;
    cv::Mat resized;  // cv::resize's output, kept from frame to frame as OpenCV users do
    Samples samples;
    cv::Size frameSize;
    int shown = 0;
    for (; shown < frames; ++shown) {
        Mark marks[stageCount + 1];
        marks[0] = now();
        if (!capture.read(frame) || frame.empty())
            break;
        marks[readStage + 1] = now();
        frameSize = frame.size();
        const cv::Mat* output = &images.output;
        if (interpolation < 0) {
            scaleFrame(frame, percent, images);
        } else {
            const cv::Size size = computeTargetSize(frame.cols, frame.rows, percent);
            if (size.area() > 0)
                cv::resize(frame, resized, size, 0, 0, interpolation);
            output = &resized;
        }
        marks[scaleStage + 1] = now();
        showFrameAndOutput(frame, *output);
        marks[showStage + 1] = now();
        releaseFrameImages(images);
        marks[releaseStage + 1] = now();
        cv::waitKey(keyWaitMilliseconds);
        marks[waitStage + 1] = now();
        if (shown < warmUp)
            continue;
        for (int stage = 0; stage < stageCount; ++stage) {
            const std::chrono::duration<double, std::milli> spent =
                marks[stage + 1].time - marks[stage].time;
            samples.milliseconds[stage].push_back(spent.count());
            samples.faults[stage] += marks[stage + 1].faults - marks[stage].faults;
        }
        samples.frameMilliseconds.push_back(
            std::chrono::duration<double, std::milli>(marks[stageCount].time - marks[0].time)
                .count());
    }
    const int measured = shown - warmUp;
    if (measured < 1) {
        std::fprintf(stderr, "loop_bench: only %d frames in %s\n", shown, clip.c_str());
        return 1;
    }
    std::printf(
        "{\"contender\": \"%s\", \"percent\": %d, \"width\": %d, \"height\": %d, "
        "\"frames\": %d",
        contender.c_str(), percent, frameSize.width, frameSize.height, measured);
    long totalFaults = 0;
    for (int stage = 0; stage < stageCount; ++stage) {
        std::printf(", \"%s_ms\": %.4f, \"%s_faults\": %.2f", stageNames[stage],
                    median(samples.milliseconds[stage]), stageNames[stage],
                    static_cast<double>(samples.faults[stage]) / measured);
        totalFaults += samples.faults[stage];
    }
    std::printf(", \"frame_ms\": %.4f, \"frame_faults\": %.2f}\n",
                median(samples.frameMilliseconds), static_cast<double>(totalFaults) / measured);
    capture.release();
    cv::destroyAllWindows();
    return 0;
}
