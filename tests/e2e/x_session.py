# SPDX-License-Identifier: MIT
"""A private X server per test, the viewer run inside it, and the X tools that drive it."""

import argparse
import ctypes
import ctypes.util
import os
import random
import re
import select
import signal
import subprocess
import sys
import tempfile
import time


def parse_tool_paths():
    parser = argparse.ArgumentParser()
    parser.add_argument("--viewer", required=True)
    parser.add_argument("--pattern", required=True)
    parser.add_argument("--expected", help="the program that writes scaleFrame's output")
    parser.add_argument("--target-size", help="the program that prints computeTargetSize")
    parser.add_argument("--part", help="which part of its cases a test split in parts runs")
    return parser.parse_args()


ORIGINAL, SCALED = "Original", "Bresenham"
# The one line, and status 255, of a source that cannot be opened.
REFUSAL_MESSAGE = "Could not initialize capturing..."
REFUSAL_STATUS = 255
# What "Bresenham" shows when the target has a side of 0, and the smallest side Qt gives a window
# (a smaller image is drawn stretched to it); both measured under Xvfb.
EMPTY_OUTPUT_SIDE = 96
SMALLEST_WINDOW_SIDE = 69
# Qt's slider: an arrow key moves it by 1, Page Up / Page Down by 5.
SLIDER_PAGE_STEP = 5
# Qt's slider handle is 15 pixels wide and starts right after the track's filled part (measured
# under Xvfb): its centre is 8 pixels past the filled part's last pixel.
SLIDER_HANDLE_PAST_FILL = 8


def target_size(tools, width, height, percent):
    """computeTargetSize itself, through the small program that prints it."""
    out = subprocess.run([tools.target_size, str(width), str(height), str(percent)], check=True,
                         capture_output=True, text=True).stdout.split()
    return int(out[0]), int(out[1])


def shown_size(target):
    """The size "Bresenham" takes for an output of this size."""
    if 0 in target:
        return EMPTY_OUTPUT_SIDE, EMPTY_OUTPUT_SIDE
    return tuple(max(side, SMALLEST_WINDOW_SIDE) for side in target)


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_until(predicate, timeout, what, on_timeout=None):
    """Polls predicate until it gives a true value, which it returns. On timeout fails with
    "timed out waiting for what", or with the message on_timeout() makes, if given."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    raise Failure(on_timeout() if on_timeout else "timed out waiting for " + what)


# The window managers the placement is tested under, all from Debian, each as a user starts it
# (compositing off, no session manager); under dbus-run-session, since metacity and xfwm4 want a
# session bus. True as a window_manager is openbox.
WINDOW_MANAGERS = {
    "openbox": ["openbox", "--sm-disable"],
    "fvwm": ["fvwm"],
    "icewm": ["icewm"],
    "fluxbox": ["fluxbox"],
    "jwm": ["jwm"],
    "metacity": ["metacity", "--sm-disable", "--no-composite"],
    "xfwm4": ["xfwm4", "--compositor=off", "--sm-client-disable"],
}
# Those whose default set-up has a panel: the test waits for it to take its part of the screen.
WITH_PANEL = {"fvwm", "icewm", "fluxbox", "jwm"}


class XSession:
    """Starts Xvfb on a display of its own, drawn at random from a wide range so parallel tests
    rarely even try the same number; -displayfd reports when the server is ready. -noreset keeps
    the server from resetting, and refusing connections meanwhile, each time its last client (an
    xdotool call, say) disconnects. With window_manager (a name in WINDOW_MANAGERS, or True for
    openbox), that window manager runs on it, framing the windows and placing them as a desktop
    does."""

    def __init__(self, width=1600, height=1200, window_manager=False):
        self.scratch = tempfile.TemporaryDirectory(prefix="viewer-e2e-")
        self.runtime_dir = os.path.join(self.scratch.name, "runtime")
        os.mkdir(self.runtime_dir, 0o700)
        self.viewers = []
        self.window_manager = None
        for _ in range(20):
            number = random.randrange(1000, 60000)
            if self._start_server(number, width, height):
                self.display = f":{number}"
                if window_manager:
                    self._start_window_manager(
                        "openbox" if window_manager is True else window_manager)
                return
        self.scratch.cleanup()
        raise Failure("Xvfb did not start")

    def _start_window_manager(self, name):
        self.window_manager = subprocess.Popen(
            ["dbus-run-session", "--", *WINDOW_MANAGERS[name]],
            env=self.env({"HOME": self.scratch.name}), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True)
        screen = (0, 0, *self.screen_size())
        seen = []

        def ready():
            check(self.window_manager.poll() is None,
                  f"{name} ended with {self.window_manager.returncode}")
            if "window id" not in self.run_tool("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"):
                return False
            area = self.work_area()
            seen.append(area)
            # Its panel up, and nothing changing for half a second.
            return (name not in WITH_PANEL or area != screen) and seen[-10:] == [area] * 10

        try:
            wait_until(ready, 20, f"{name} to take the screen")
        except Failure:
            self.close()
            raise

    def _start_server(self, number, width, height):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", f":{number}", "-displayfd", str(write_end), "-nolisten", "tcp", "-noreset",
             "-screen", "0", f"{width}x{height}x24"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as ready:
            # Empty when the server gave up, or did not come up within 10 s.
            came_up = select.select([ready], [], [], 10)[0]
            reported = ready.readline().strip() if came_up else ""
        if reported == str(number):
            return True
        self.server.kill()
        self.server.wait()
        return False

    def env(self, changes=None):
        """The environment of a program on this display; in changes, a value of None removes
        the variable."""
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        env["XDG_RUNTIME_DIR"] = self.runtime_dir
        for name, value in (changes or {}).items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        return env

    def path(self, name):
        return os.path.join(self.scratch.name, name)

    def start_viewer(self, viewer, *arguments, cwd=None, run_as=(), env_changes=None):
        """run_as: a command that runs the viewer, such as one that drops privileges; env_changes:
        as for env."""
        process = subprocess.Popen([*run_as, viewer, *arguments], env=self.env(env_changes),
                                   cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   text=True, errors="replace")
        self.viewers.append(process)
        return process

    def run_tool(self, *command):
        return subprocess.run(command, env=self.env(), check=True, capture_output=True,
                              text=True).stdout

    def find_window(self, title):
        """The id of the mapped window with exactly this title, or None."""
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                                env=self.env(), capture_output=True, text=True)
        ids = result.stdout.split()
        return ids[0] if ids else None

    def wait_for_window(self, title, timeout=20):
        """Waits for the window of the viewer started last; fails at once if that one ends."""
        viewer = self.viewers[-1]

        def found():
            if viewer.poll() is not None:
                _, stderr = viewer.communicate()
                raise Failure(f'the viewer ended with {viewer.returncode} before "{title}" '
                              f"appeared; standard error {stderr!r}")
            return self.find_window(title)

        def missing():
            windows = subprocess.run(["xwininfo", "-root", "-tree"], env=self.env(),
                                     capture_output=True, text=True).stdout
            return f'no window "{title}" within {timeout} s; windows:\n{windows}'

        return wait_until(found, timeout, f'window "{title}"', missing)

    def wait_for_windows(self, timeout=20):
        """The ids of "Original" and "Bresenham", once both are mapped."""
        return self.wait_for_window(ORIGINAL, timeout), self.wait_for_window(SCALED, timeout)

    def geometry(self, window):
        """(x, y, width, height) of the window's client area, on the root window."""
        info = self.run_tool("xwininfo", "-id", window)
        field = lambda name: int(re.search(name + r":\s+(-?\d+)", info).group(1))
        return (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                field("Height"))

    def frame_extents(self, window):
        """(left, right, top, bottom) of the window manager's frame around the window, all 0
        without one."""
        info = self.run_tool("xprop", "-id", window, "_NET_FRAME_EXTENTS")
        values = re.findall(r"\d+", info.partition("=")[2])
        return tuple(map(int, values)) if len(values) == 4 else (0, 0, 0, 0)

    def wait_for_size(self, window, width, height, timeout=20):
        return wait_until(lambda: self.geometry(window)[2:] == (width, height), timeout, "",
                          lambda: f"window {window} is not {width}x{height} within {timeout} s, "
                                  f"but {self.geometry(window)[2:]}")

    def grab(self, window, output_png):
        """The window's client area as drawn on the screen."""
        x, y, width, height = self.geometry(window)
        self.run_tool("import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}",
                      "+repage", output_png)

    def pixels(self, window):
        """The window's client area as drawn on the screen: (width, height, RGB bytes, row after
        row)."""
        png = self.path("pixels.png")
        self.grab(window, png)
        width, height = map(int, self.run_tool("identify", "-format", "%w %h", png).split())
        data = subprocess.run(["convert", png, "-depth", "8", "rgb:-"], check=True,
                              capture_output=True).stdout
        return width, height, data

    def key(self, window, *keys):
        # Through XTEST to the focused window, as a real key press arrives.
        self.run_tool("xdotool", "windowfocus", "--sync", window, "key", *keys)

    def bind_keysyms(self, *keysyms):
        """Puts each keysym on a keycode of its own that has none, so that xdotool sends it as it
        is: for a keysym missing from the keymap, xdotool maps a keycode to it just for the key
        press and back, and a busy toolkit may read the keymap back only after that."""
        bind_keysyms(self.display, keysyms)

    def focus_slider(self, original):
        """Clicks the slider, which runs along the bottom of "Original" to the right of its label,
        near its right end or, in a window wider than the screen, on the screen. The viewer keeps
        the slider bar clear of "Bresenham"; a window manager raises "Original" on the click."""
        _, _, width, height = self.geometry(original)
        self.click(original, min(width - 20, 1000), height - 12)

    def slider_handle(self, original):
        """(x, y) of the slider's handle in "Original": just past the end of the track's filled,
        bluish part, along the middle of the slider bar (on the screen)."""
        x, y, width, height = self.geometry(original)
        row = y + height - 12
        visible = min(x + width, self.screen_size()[0]) - max(x, 0)
        png = self.path("slider-row.png")
        self.run_tool("import", "-window", "root", "-crop", f"{visible}x1+{max(x, 0)}+{row}",
                      "+repage", png)
        data = subprocess.run(["convert", png, "-depth", "8", "rgb:-"], check=True,
                              capture_output=True).stdout
        bluish = [i for i in range(visible) if data[3 * i + 2] - data[3 * i] > 40]
        check(bluish, f"no filled track on the slider bar of {original}")
        return max(x, 0) - x + bluish[-1] + SLIDER_HANDLE_PAST_FILL, height - 12

    def work_area(self):
        """(x, y, width, height) of the current desktop's _NET_WORKAREA, or the whole screen."""
        info = self.run_tool("xprop", "-root", "_NET_WORKAREA", "_NET_CURRENT_DESKTOP")
        areas = re.search(r"_NET_WORKAREA\(CARDINAL\) = ([\d, ]+)", info)
        desktop = re.search(r"_NET_CURRENT_DESKTOP\(CARDINAL\) = (\d+)", info)
        if not areas:
            return (0, 0, *self.screen_size())
        values = [int(v) for v in areas.group(1).split(",")]
        first = 4 * (int(desktop.group(1)) if desktop else 0)
        return tuple(values[first:first + 4]) if len(values) >= first + 4 else tuple(values[:4])

    def frame(self, window):
        """(x, y, width, height) of the window manager's frame window around window, as the X
        server has it (within its X border: fluxbox draws a 1-pixel one round the frame it names
        in _NET_FRAME_EXTENTS): the window itself without a window manager."""
        info = self.run_tool("xwininfo", "-id", str(self.top_level(window)))
        field = lambda name: int(re.search(name + r":\s+(-?\d+)", info).group(1))
        return (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                field("Height"))

    def screen_size(self):
        info = self.run_tool("xwininfo", "-root")
        field = lambda name: int(re.search(name + r":\s+(\d+)", info).group(1))
        return field("Width"), field("Height")

    def top_level(self, window):
        """The child of the root window that holds window: the window manager's frame, or the
        window itself without one."""
        while True:
            info = self.run_tool("xwininfo", "-tree", "-id", window)
            root = re.search(r"Root window id: (0x[0-9a-f]+)", info).group(1)
            parent = re.search(r"Parent window id: (0x[0-9a-f]+)", info).group(1)
            if parent == root:
                return int(window, 0)
            window = parent

    def stacked_above(self, upper, lower):
        """Whether the X server stacks window upper (its frame) above window lower."""
        info = self.run_tool("xwininfo", "-root", "-children")
        # Listed from the top of the stack down.
        order = [int(w, 16) for w in re.findall(r"^\s+(0x[0-9a-f]+)", info, re.M)]
        return order.index(self.top_level(upper)) < order.index(self.top_level(lower))

    def set_scale(self, original, percent):
        """Moves the slider to percent with the keyboard, from Home in page and arrow steps."""
        self.focus_slider(original)
        if percent == 500:
            self.key(original, "End")
        else:
            pages, arrows = divmod(percent, SLIDER_PAGE_STEP)
            self.key(original, "Home", *["Page_Up"] * pages, *["Right"] * arrows)

    def no_windows_left(self):
        return not self.find_window(ORIGINAL) and not self.find_window(SCALED)

    def wait_for_no_windows(self, what, timeout=10):
        wait_until(self.no_windows_left, timeout, what + ": the windows to go")

    def click(self, window, x, y):
        self.run_tool("xdotool", "mousemove", "--window", window, str(x), str(y), "click", "1")

    def close_window(self, window):
        """Asks the window to close as a window manager would: WM_DELETE_WINDOW."""
        send_delete_window(self.display, int(window))

    def close(self):
        for process in self.viewers:
            if process.poll() is None:
                process.kill()
                process.communicate()
        if self.window_manager and self.window_manager.poll() is None:
            # The window manager and the session bus it runs under: a group of their own.
            os.killpg(self.window_manager.pid, signal.SIGTERM)
            try:
                self.window_manager.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(self.window_manager.pid, signal.SIGKILL)
                self.window_manager.wait()
        if self.server.poll() is None:
            self.server.terminate()
            try:
                self.server.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.server.kill()
                self.server.wait()
        self.scratch.cleanup()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("client", _ClientMessage), ("pad", ctypes.c_long * 24)]


def send_delete_window(display_name, window):
    """No window manager runs in the private server, so send its close request by hand."""
    xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                ctypes.POINTER(_Event)]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = xlib.XOpenDisplay(display_name.encode())
    check(display, "cannot open " + display_name)
    try:
        event = _Event()
        event.client.type = 33  # ClientMessage
        event.client.window = window
        event.client.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.client.format = 32
        event.client.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event.client.data[1] = 0  # CurrentTime
        check(xlib.XSendEvent(display, window, 0, 0, ctypes.byref(event)),
              "XSendEvent failed")
        xlib.XFlush(display)
    finally:
        xlib.XCloseDisplay(display)


def bind_keysyms(display_name, keysyms):
    xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                      ctypes.POINTER(ctypes.c_int)]
    xlib.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
    xlib.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int,
                                         ctypes.POINTER(ctypes.c_int)]
    xlib.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                            ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
    xlib.XFree.argtypes = [ctypes.c_void_p]
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = xlib.XOpenDisplay(display_name.encode())
    check(display, "cannot open " + display_name)
    try:
        low, high, per = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
        xlib.XDisplayKeycodes(display, ctypes.byref(low), ctypes.byref(high))
        count = high.value - low.value + 1
        mapping = xlib.XGetKeyboardMapping(display, low.value, count, ctypes.byref(per))
        free = [low.value + i for i in range(count)
                if not any(mapping[i * per.value + j] for j in range(per.value))]
        xlib.XFree(mapping)
        check(len(free) >= len(keysyms), "no keycodes left to bind keysyms to")
        for code, keysym in zip(free, keysyms):
            symbol = (ctypes.c_ulong * 1)(keysym)
            xlib.XChangeKeyboardMapping(display, code, 1, symbol, 1)
        xlib.XSync(display, 0)
    finally:
        xlib.XCloseDisplay(display)


def make_clip(session, tools, name, *options):
    clip = session.path(name)
    subprocess.run([tools.pattern, *options, clip], check=True)
    return clip


def make_still_clip(session, tools, name, width, height, frames):
    """A clip of one still picture, MJPG-coded, that decodes fast for as long as a test plays."""
    return make_clip(session, tools, name, "--width", str(width), "--height", str(height),
                     "--frames", str(frames), "--still", "--codec", "MJPG")


def make_ffmpeg_clip(session, name, source, *output_options):
    """A clip from one of FFmpeg's generated sources ("testsrc=size=64x48:rate=25", say), for
    containers, codecs and sample formats the test-pattern writer does not make."""
    clip = session.path(name)
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", source,
                    *output_options, clip], check=True, capture_output=True, text=True)
    return clip


def check_ended_cleanly(name, status, stderr, allowed=(0, REFUSAL_STATUS)):
    """Status 0, or 255 with exactly the refusal line; a signal (an abort, a crash) is a negative
    status and never allowed."""
    check(status in allowed, f"{name}: status {status}, standard error {stderr[-2000:]!r}")
    if status == REFUSAL_STATUS:
        check(stderr == REFUSAL_MESSAGE + "\n", f"{name}: standard error {stderr[-2000:]!r}")


def finish(process, timeout=30):
    """Waits for the viewer to end by itself; returns (status, stderr)."""
    try:
        _, stderr = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.communicate()
        raise Failure(f"the viewer did not end within {timeout} s")
    return process.returncode, stderr


def main(test):
    """Runs test(tools); any failure prints one reason and exits 1."""
    tools = parse_tool_paths()
    try:
        test(tools)
    except (Failure, subprocess.CalledProcessError) as error:
        print("FAIL:", error, file=sys.stderr)
        if isinstance(error, subprocess.CalledProcessError):
            print(error.stderr, file=sys.stderr)
        sys.exit(1)
    print("PASS")
