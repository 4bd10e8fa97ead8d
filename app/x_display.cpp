// SPDX-License-Identifier: MIT
#include "x_display.hpp"

#include <unistd.h>

#include <cstring>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "quiet_stderr.hpp"

namespace {

Display* openDisplay() {
    // Xlib writes its own lines about a refused connection; the caller's one line says it all.
    const int savedStderr = silenceStandardError();
    Display* display = XOpenDisplay(nullptr);
    restoreStandardError(savedStderr);
    return display;
}

// The property's first count 32-bit items (longs to Xlib), or false when it has fewer.
bool readCardinals(Display* display, Window window, const char* name, long* values, int count) {
    const Atom property = XInternAtom(display, name, True);
    if (property == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, window, property, 0, count, False, XA_CARDINAL,
                                          &type, &format, &items, &remaining, &data);
    const bool read = status == Success && type == XA_CARDINAL && format == 32 &&
                      items >= static_cast<unsigned long>(count);
    if (read)
        std::memcpy(values, data, sizeof(long) * count);
    if (data != nullptr)
        XFree(data);
    return read;
}

bool isOwnWindowTitled(Display* display, Window window, const char* title) {
    long pid = 0;
    if (!readCardinals(display, window, "_NET_WM_PID", &pid, 1) || pid != getpid())
        return false;
    char* name = nullptr;
    const bool titled =
        XFetchName(display, window, &name) != 0 && name != nullptr && std::strcmp(name, title) == 0;
    if (name != nullptr)
        XFree(name);
    return titled;
}

// Depth first, for a window manager puts each top-level window inside a frame window of its own
// (and some nest one more level).
Window findWindow(Display* display, Window parent, const char* title, int depth) {
    Window root = 0, parentOfParent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, parent, &root, &parentOfParent, &children, &count) == 0)
        return None;
    Window found = None;
    for (unsigned int i = 0; i < count && found == None; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) == 0 ||
            attributes.map_state != IsViewable)
            continue;
        if (isOwnWindowTitled(display, children[i], title))
            found = children[i];
        else if (depth > 0)
            found = findWindow(display, children[i], title, depth - 1);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

}  // namespace

std::optional<cv::Size> reachableScreenSize() {
    Display* display = openDisplay();
    if (display == nullptr)
        return std::nullopt;
    const int screen = DefaultScreen(display);
    const cv::Size size(DisplayWidth(display, screen), DisplayHeight(display, screen));
    XCloseDisplay(display);
    return size;
}

std::optional<WindowOnScreen> findOwnWindow(const char* title) {
    Display* display = openDisplay();
    if (display == nullptr)
        return std::nullopt;
    std::optional<WindowOnScreen> result;
    const Window window = findWindow(display, DefaultRootWindow(display), title, 2);
    XWindowAttributes attributes;
    if (window != None && XGetWindowAttributes(display, window, &attributes) != 0) {
        WindowOnScreen found;
        found.id = window;
        found.client = cv::Size(attributes.width, attributes.height);
        int rootX = 0, rootY = 0;
        Window child = None;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &rootX, &rootY,
                              &child);
        long extents[4] = {};
        if (readCardinals(display, window, "_NET_FRAME_EXTENTS", extents, 4)) {
            found.frameLeft = static_cast<int>(extents[0]);
            found.frameRight = static_cast<int>(extents[1]);
            found.frameTop = static_cast<int>(extents[2]);
            found.frameBottom = static_cast<int>(extents[3]);
        }
        found.position = cv::Point(rootX - found.frameLeft, rootY - found.frameTop);
        result = found;
    }
    XCloseDisplay(display);
    return result;
}

bool keepAboveOwner(unsigned long upper, unsigned long owner) {
    Display* display = openDisplay();
    if (display == nullptr)
        return false;
    XSetTransientForHint(display, upper, owner);
    XCloseDisplay(display);
    return true;
}
