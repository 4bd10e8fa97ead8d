# SPDX-License-Identifier: MIT
"""The windows under seven window managers from Debian (openbox, fvwm, icewm, fluxbox, jwm,
metacity, xfwm4), all from the X server's own geometry: at the start, after a click on the
slider's handle, after End (500 %), after Home (0 %) and after a click on "Original", the slider
bar of "Original" lies in the work area (the screen less the panels), from top to bottom and
wholly, or from its left end when "Original" is wider; "Bresenham" covers none of it and stays
above "Original"; each title bar is in the work area where its window fits (for "Bresenham",
above the slider bar). The frames are the frame windows as the X server has them.

icewm and metacity keep title bars in the work area, a window that fits it wholly in it, and
(icewm) a larger one at its top left: there, once the viewer has seen them refuse a position, a
window may show only part of its image, so that it fits the room the placement gives it; the run
checks that it shows at least 96 rows and columns of it (or all, where there are fewer). Under
the other window managers every window shows its whole image.

--part names the runs, as WM:WIDTHxHEIGHT:SOURCE (SOURCE one of 640x480, 1280x720, 1920x1080)
separated by commas, or "all" for every window manager, screen and source; each is run, and a
table of the results printed (the one docs/viewer.md gives, for "all")."""

import sys
import time

import x_session as xs
from window_placement_test import intersection

SCREENS = [(1024, 768), (1366, 768), (1920, 1080), (2560, 1440)]
SOURCES = [(640, 480), (1280, 720), (1920, 1080)]
# Enough frames to outlast a run at the speed each plays at 500 %.
FRAMES = {(640, 480): 3000, (1280, 720): 1500, (1920, 1080): 1000}
# Where the viewer may show part of an image.
KEEP_ON_SCREEN = {"icewm", "metacity"}
LEAST_SHOWN = 96
# The slider bar's rows in "Original"'s own area (Qt 5's).
SLIDER_BAR_ROWS = 25


class Windows:
    """Both windows as the X server has them: client areas and frame windows, on the root."""

    def __init__(self, session, original, scaled):
        self.original_client = session.geometry(original)
        self.original = session.frame(original)
        self.scaled_client = session.geometry(scaled)
        self.scaled = session.frame(scaled)
        self.scaled_on_top = session.stacked_above(scaled, original)

    def key(self):
        return self.original_client, self.original, self.scaled_client, self.scaled, \
            self.scaled_on_top

    def __str__(self):
        return (f"Original {self.original}, Bresenham {self.scaled} "
                f"{'above' if self.scaled_on_top else 'below'} it")


def inside(rect, area):
    return (area[0] <= rect[0] and rect[0] + rect[2] <= area[0] + area[2] and
            area[1] <= rect[1] and rect[1] + rect[3] <= area[1] + area[3])


def shows_enough(seen, image, wm):
    """Whether a window showing seen of an image of size image shows it all or, where the viewer
    may cut it, at least LEAST_SHOWN rows and columns of it."""
    if wm not in KEEP_ON_SCREEN:
        return tuple(seen) == tuple(image)
    return all(min(side, LEAST_SHOWN) <= shown <= side for shown, side in zip(seen, image))


def faults(windows, frame, shown, area, wm):
    """What a user would find wrong, "Bresenham" showing shown whole: an empty list when nothing
    is."""
    client = windows.original_client
    image_height = client[3] - SLIDER_BAR_ROWS
    bar = (client[0], client[1] + image_height, client[2], SLIDER_BAR_ROWS)
    bar_rows = windows.original[1] + windows.original[3] - bar[1]  # with the frame's bottom
    original = windows.original
    found = []
    whole_height = max(frame[1], xs.SMALLEST_WINDOW_SIDE)
    if not shows_enough((image_height,), (whole_height,), wm):
        found.append(f"Original shows {image_height} of its image's {whole_height} rows")
    if not shows_enough(windows.scaled_client[2:], shown, wm):
        found.append(f"Bresenham shows {windows.scaled_client[2:]} of its image's {shown}")
    if intersection(windows.scaled, original) and not windows.scaled_on_top:
        found.append("Original covers Bresenham")
    if not area[1] <= bar[1] <= area[1] + area[3] - bar[3]:
        found.append(f"the slider bar {bar} is not in the work area {area} from top to bottom")
    # Wider than the work area counting the frame's side borders twice: fluxbox draws an X border
    # of its own round the frame window.
    if client[2] + 2 * (client[0] - original[0]) <= area[2]:
        if not area[0] <= bar[0] <= area[0] + area[2] - bar[2]:
            found.append(f"the slider bar {bar} is not wholly in the work area {area}")
    elif not area[0] <= bar[0] <= area[0] + bar[0] - windows.original[0]:
        found.append(f"the slider bar {bar} of an Original wider than the work area {area} does "
                     f"not start at its left edge")
    if intersection(windows.scaled, bar):
        found.append(f"Bresenham {windows.scaled} covers the slider bar {bar}")
    for name, rect, room in ((xs.ORIGINAL, windows.original, area[3]),
                             (xs.SCALED, windows.scaled, area[3] - bar_rows)):
        if rect[3] <= room and rect[2] <= area[2] and not inside(rect[:2] + (1, 1), area):
            found.append(f"{name} {rect} fits in the work area {area}, but its title bar is "
                         f"not in it")
    return found


def wait_for_layout(session, original, scaled, shown, frame, area, wm, name):
    """Waits for "Bresenham" to show an image of size shown (or, where the viewer may cut it, part
    of it) and both windows to stay put for 1.5 s (the viewer places again on the window manager's
    answer once they have stood for 0.3 s and three frames, which at 500 % of a large source take
    a while), then checks them."""
    xs.wait_until(lambda: shows_enough(session.geometry(scaled)[2:], shown, wm), 20, "",
                  lambda: f"{name}: Bresenham is {session.geometry(scaled)[2:]}, not {shown}")
    seen = [Windows(session, original, scaled)]
    since = [time.monotonic()]

    def settled():
        time.sleep(0.1)
        now = Windows(session, original, scaled)
        if now.key() != seen[0].key():
            since[0] = time.monotonic()
        seen[0] = now
        return time.monotonic() - since[0] >= 1.5

    xs.wait_until(settled, 15, "", lambda: f"{name}: {seen[0]}: it keeps moving")
    found = faults(seen[0], frame, shown, area, wm)
    xs.check(not found, f"{name}: {seen[0]}: " + "; ".join(found))
    print(f"{name}: {seen[0]}")


def run(session, tools, clip, wm, frame, screen):
    """One viewer through the five states."""
    name = "{} {}x{} {}x{}".format(wm, *screen, *frame)
    area = session.work_area()
    viewer = session.start_viewer(tools.viewer, clip)
    original, scaled = session.wait_for_windows()
    shown = lambda percent: xs.shown_size(xs.target_size(tools, *frame, percent))
    check = lambda percent, state: wait_for_layout(session, original, scaled, shown(percent),
                                                   frame, area, wm, f"{name} {state}")
    check(150, "at the start")
    handle = session.slider_handle(original)
    session.click(original, *handle)
    check(150, "after a click on the handle")
    session.key(original, "End")
    # A cut "Bresenham" may keep its size at 500 %: the slider's filled track tells End was taken.
    def moved():
        try:
            return session.slider_handle(original)[0] > handle[0]
        except xs.Failure:
            return False  # no filled track in view: covered, or not drawn yet

    def not_moved():
        seen = Windows(session, original, scaled)
        return (f"{name} after End: {seen}: the slider's handle is not seen at 500 %; " +
                "; ".join(faults(seen, frame, shown(500), area, wm)))

    xs.wait_until(moved, 10, "", not_moved)
    check(500, "after End")
    session.key(original, "Home")
    check(0, "after Home")
    # On the image, away from the slider bar: the window manager raises "Original".
    client = session.geometry(original)
    session.click(original, min(20, client[2] - 1), max(0, -client[1]) + 10)
    check(0, "after a click on Original")
    session.key(original, "Escape")
    status, stderr = xs.finish(viewer)
    xs.check(status == 0 and stderr == "", f"{name}: status {status}, standard error {stderr!r}")


def test(tools):
    if tools.part == "all":
        runs = [(wm, screen, frame) for wm in xs.WINDOW_MANAGERS for screen in SCREENS
                for frame in SOURCES]
    else:
        runs = []
        for item in tools.part.split(","):
            wm, screen, frame = item.split(":")
            runs.append((wm, tuple(map(int, screen.split("x"))),
                         tuple(map(int, frame.split("x")))))
    table, failures = [], []
    with xs.XSession() as scratch:
        clips = {size: xs.make_ffmpeg_clip(
            scratch, "{}x{}.mkv".format(*size), "color=c=gray:size={}x{}:rate=25".format(*size),
            "-frames:v", str(FRAMES[size]), "-c:v", "libx264", "-preset", "ultrafast",
            "-pix_fmt", "yuv420p") for size in {frame for _, _, frame in runs}}
        for wm, screen, frame in runs:
            try:
                with xs.XSession(*screen, window_manager=wm) as session:
                    started = time.monotonic()
                    run(session, tools, clips[frame], wm, frame, screen)
                    result = f"holds ({time.monotonic() - started:.0f} s)"
            except xs.Failure as failure:
                failures.append(str(failure))
                result = "FAILS: " + str(failure)
            table.append((wm, screen, frame, result))
    print("| window manager | screen | source | result |\n|---|---|---|---|")
    for wm, screen, frame, result in table:
        print("| {} | {} × {} | {} × {} | {} |".format(wm, *screen, *frame, result))
    sys.stdout.flush()
    xs.check(not failures, "; ".join(failures))


xs.main(test)
