// SPDX-License-Identifier: MIT
#include "capture_source.hpp"

#include <cstdlib>

#include "quiet_stderr.hpp"

namespace {

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

bool userAskedForOpenCvLogs() {
    return std::getenv("OPENCV_LOG_LEVEL") != nullptr ||
           std::getenv("OPENCV_FFMPEG_LOGLEVEL") != nullptr;
}

bool openChosenSource(const CaptureSource& source, cv::VideoCapture& capture) {
    switch (source.kind) {
        case SourceKind::camera:
            return capture.open(source.cameraIndex);
        case SourceKind::file:
            // With the default backend order a name that is not a file would be handed to
            // GStreamer as a pipeline description; FFmpeg only ever reads files and URLs.
            return capture.open(source.path, cv::CAP_FFMPEG);
        case SourceKind::none:
            break;
    }
    return false;
}

}  // namespace

CaptureSource chooseCaptureSource(int argc, const char* const argv[]) {
    CaptureSource source;
    if (argc == 1) {
        source.kind = SourceKind::camera;
    } else if (argc == 2) {
        const char* argument = argv[1];
        if (argument[0] != '\0' && argument[1] == '\0' && isAsciiDigit(argument[0])) {
            source.kind = SourceKind::camera;
            source.cameraIndex = argument[0] - '0';
        } else {
            source.kind = SourceKind::file;
            source.path = argument;
        }
    }
    return source;
}

bool openCaptureSource(int argc, const char* const argv[], cv::VideoCapture& capture) {
    const CaptureSource source = chooseCaptureSource(argc, argv);
    if (source.kind == SourceKind::none)
        return false;
    const int savedStderr = userAskedForOpenCvLogs() ? -1 : silenceStandardError();
    bool opened = false;
    try {
        opened = openChosenSource(source, capture) && capture.isOpened();
    } catch (const cv::Exception&) {
        opened = false;  // a backend that throws on a bad name has simply not opened it
    }
    restoreStandardError(savedStderr);
    return opened;
}
