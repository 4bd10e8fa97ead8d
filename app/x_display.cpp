#include "x_display.hpp"

#include <X11/Xlib.h>

#include "quiet_stderr.hpp"

std::optional<int> reachableScreenWidth() {
    // Xlib writes its own lines about a refused connection; the caller's one line says it all.
    const int savedStderr = silenceStandardError();
    Display* display = XOpenDisplay(nullptr);
    restoreStandardError(savedStderr);
    if (display == nullptr)
        return std::nullopt;
    const int width = DisplayWidth(display, DefaultScreen(display));
    XCloseDisplay(display);
    return width;
}
