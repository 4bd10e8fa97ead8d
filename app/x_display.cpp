// SPDX-License-Identifier: MIT
#include "x_display.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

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

// The property's 32-bit items (longs to Xlib) from the first on, at most count of them; empty
// when it is missing or of another type.
std::vector<long> readCardinals(Display* display, Window window, const char* name, int count) {
    std::vector<long> values;
    const Atom property = XInternAtom(display, name, True);
    if (property == None)
        return values;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, window, property, 0, count, False, XA_CARDINAL,
                                          &type, &format, &items, &remaining, &data);
    if (status == Success && type == XA_CARDINAL && format == 32) {
        const long* items32 = reinterpret_cast<const long*>(data);
        values.assign(items32, items32 + items);
    }
    if (data != nullptr)
        XFree(data);
    return values;
}

// The property's first count items, or false when it has fewer.
bool readCardinals(Display* display, Window window, const char* name, long* values, int count) {
    const std::vector<long> read = readCardinals(display, window, name, count);
    if (read.size() < static_cast<std::size_t>(count))
        return false;
    std::copy(read.begin(), read.begin() + count, values);
    return true;
}

// The child of the root window that holds window: the window manager's frame, or the window
// itself without one.
Window topLevelOf(Display* display, Window window) {
    for (;;) {
        Window root = None, parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
            return window;
        if (children != nullptr)
            XFree(children);
        if (parent == root || parent == None)
            return window;
        window = parent;
    }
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

std::optional<cv::Rect> workArea() {
    Display* display = openDisplay();
    if (display == nullptr)
        return std::nullopt;
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    const cv::Rect whole(0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen));
    long desktop = 0;
    if (!readCardinals(display, root, "_NET_CURRENT_DESKTOP", &desktop, 1))
        desktop = 0;
    // Four items per desktop: x, y, width, height.
    const std::vector<long> areas = readCardinals(display, root, "_NET_WORKAREA", 4096);
    XCloseDisplay(display);
    const std::size_t first = 4 * static_cast<std::size_t>(std::max(0L, desktop));
    if (areas.size() < first + 4)
        return whole;
    const cv::Rect area =
        cv::Rect(static_cast<int>(areas[first]), static_cast<int>(areas[first + 1]),
                 static_cast<int>(areas[first + 2]), static_cast<int>(areas[first + 3])) &
        whole;
    return area.empty() ? whole : area;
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
        found.clientPosition = cv::Point(rootX, rootY);
        long extents[4] = {};
        if (readCardinals(display, window, "_NET_FRAME_EXTENTS", extents, 4)) {
            found.frameLeft = static_cast<int>(extents[0]);
            found.frameRight = static_cast<int>(extents[1]);
            found.frameTop = static_cast<int>(extents[2]);
            found.frameBottom = static_cast<int>(extents[3]);
        }
        // The frame window itself, with its border: metacity's invisible resize borders, for
        // one, are in it but not in _NET_FRAME_EXTENTS.
        const Window frame = topLevelOf(display, window);
        XWindowAttributes outer;
        if (frame != window && XGetWindowAttributes(display, frame, &outer) != 0) {
            const int right = outer.x + outer.width + 2 * outer.border_width;
            const int bottom = outer.y + outer.height + 2 * outer.border_width;
            found.frameLeft = std::max(found.frameLeft, rootX - outer.x);
            found.frameTop = std::max(found.frameTop, rootY - outer.y);
            found.frameRight = std::max(found.frameRight, right - (rootX + attributes.width));
            found.frameBottom = std::max(found.frameBottom, bottom - (rootY + attributes.height));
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
