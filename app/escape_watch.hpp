// SPDX-License-Identifier: MIT
// Escape seen in the Qt application's own events, for the presses cv::waitKey never gives.
#pragma once

#include <memory>

// OpenCV's Qt windows keep every key pressed with Ctrl alone for their zoom and pan, so
// Ctrl+Escape never reaches cv::waitKey. While an EscapeWatch lives, a filter on the running Qt
// application marks any press of Escape, whatever the modifiers. Without a Qt application
// (OpenCV built with other windows) it watches nothing and pressed() stays false.
class EscapeWatch {
  public:
    // Made after the windows, which start the Qt application.
    EscapeWatch();
    ~EscapeWatch();
    EscapeWatch(const EscapeWatch&) = delete;
    EscapeWatch& operator=(const EscapeWatch&) = delete;

    // Whether Escape has been pressed in any of the application's windows since the watch began.
    bool pressed() const;

  private:
    class Filter;
    std::unique_ptr<Filter> filter;
};
