// The viewer's run from an open source to its end.
#pragma once

#include <opencv2/videoio.hpp>

// Creates the windows, then shows frames until the source runs dry, Escape is pressed or a window
// is closed; releases the capture and destroys the windows on every way out. Returns the exit
// status: 0 after a normal end, 1 after an OpenCV or memory error, reported as one line on
// standard error.
int runViewer(cv::VideoCapture& capture);
