// SPDX-License-Identifier: MIT
// Which video source the command line names, and opening it.
#pragma once

#include <string>

#include <opencv2/videoio.hpp>

enum class SourceKind { none, camera, file };

struct CaptureSource {
    SourceKind kind = SourceKind::none;
    int cameraIndex = 0;  // for SourceKind::camera
    std::string path;     // for SourceKind::file, exactly as given
};

// No argument: camera 0. One argument that is a single ASCII digit: that camera. Any other single
// argument (including "", "03" or one byte above 127): a file or URL. Two or more: nothing.
CaptureSource chooseCaptureSource(int argc, const char* const argv[]);

// Opens what chooseCaptureSource picks. Files and URLs go through FFmpeg only, so a name is never
// run as a media pipeline description. OpenCV's own messages about a failed open are kept off
// standard error unless OPENCV_LOG_LEVEL or OPENCV_FFMPEG_LOGLEVEL is set. Returns whether
// capture is open.
bool openCaptureSource(int argc, const char* const argv[], cv::VideoCapture& capture);
