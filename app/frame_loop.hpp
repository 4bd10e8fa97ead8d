// SPDX-License-Identifier: MIT
// The viewer's run from an open source to its end.
#pragma once

#include <opencv2/videoio.hpp>

// Checks that an X display can be reached, creates the windows, then shows frames until the source
// runs dry, Escape is pressed or a window is closed; releases the capture, and destroys the windows
// once made, on every way out. Returns the exit status: 0 after a normal end, 1 without a display
// or after an OpenCV or memory error, each reported as one line on standard error.
int runViewer(cv::VideoCapture& capture);
