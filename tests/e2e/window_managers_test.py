# SPDX-License-Identifier: MIT
"""The windows under seven window managers from Debian (openbox, fvwm, icewm, fluxbox, jwm,
metacity, xfwm4), all from the X server's own geometry: at the start, after a click on the
slider's handle, after End (500 %), after Home (0 %) and after a click on "Original", the slider
bar of "Original" lies in the work area (the screen less the panels), from top to bottom and
wholly, or from its left end when "Original" is wider; "Bresenham" covers none of it and stays
above "Original"; each title bar is in the work area where its window fits (for "Bresenham",
above the slider bar). The frames are the frame windows as the X server has them.

Some states no placement can make hold, and the run says which ("the limit"), checking less:
- icewm and metacity keep title bars in the work area (xfwm4 would count too, were it to refuse
  a window wholly above the top edge): an "Original" taller than the work area cannot have its
  slider bar in it. The run checks that "Original" is at the top.
- icewm and metacity keep a window that fits the work area wholly in it: a "Bresenham" that fits
  but neither beside "Original" nor above its slider bar covers the bar wherever it goes.
- icewm puts a window larger than the work area at its top left: such a "Bresenham" covers the
  bar.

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
KEEP_TOP_EDGE = {"icewm", "metacity"}
KEEP_ON_SCREEN = {"icewm", "metacity"}
PIN_LARGE = {"icewm"}
GAP = 8


class Windows:
    """Both windows as the X server has them: client areas and frame windows, on the root."""

    def __init__(self, session, original, scaled):
        self.original_client = session.geometry(original)
        self.original = session.frame(original)
        self.scaled = session.frame(scaled)
        self.scaled_on_top = session.stacked_above(scaled, original)

    def key(self):
        return self.original, self.scaled, self.scaled_on_top

    def __str__(self):
        return (f"Original {self.original}, Bresenham {self.scaled} "
                f"{'above' if self.scaled_on_top else 'below'} it")


def inside(rect, area):
    return (area[0] <= rect[0] and rect[0] + rect[2] <= area[0] + area[2] and
            area[1] <= rect[1] and rect[1] + rect[3] <= area[1] + area[3])


def faults(windows, frame, area, wm):
    """What a user would find wrong: an empty list when nothing is."""
    client = windows.original_client
    image_height = max(frame[1], xs.SMALLEST_WINDOW_SIDE)
    bar = (client[0], client[1] + image_height, client[2], client[3] - image_height)
    bar_rows = windows.original[1] + windows.original[3] - bar[1]  # with the frame's bottom
    found = []
    original, scaled = windows.original, windows.scaled
    taller = original[3] > area[3]
    kept_top = taller and (wm in KEEP_TOP_EDGE or (wm == "xfwm4" and original[1] == area[1]))
    scaled_fits = scaled[2] <= area[2] and scaled[3] <= area[3]
    cornered = (wm in KEEP_ON_SCREEN and scaled_fits and
                original[2] + GAP + scaled[2] > area[2] and scaled[3] > area[3] - bar_rows)
    pinned = wm in PIN_LARGE and not scaled_fits
    limit = kept_top or cornered or pinned
    if intersection(scaled, original) and not windows.scaled_on_top:
        found.append("Original covers Bresenham")
    if limit:
        # icewm keeps the window's own area at the top, its title bar above.
        if kept_top and area[1] not in (original[1], client[1]):
            found.append(f"Original {original}, taller than the work area {area}, is not at its "
                         f"top")
        return found, limit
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
    return found, limit


def wait_for_layout(session, original, scaled, shown, frame, area, wm, name):
    """Waits for "Bresenham" to show an image of size shown and both windows to stay put for 1.5 s
    (the viewer places again on the window manager's answer once they have stood for 0.3 s and
    three frames, which at 500 % of a large source take a while), then checks them; returns
    whether the run is at the limit."""
    session.wait_for_size(scaled, *shown)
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
    found, limit = faults(seen[0], frame, area, wm)
    xs.check(not found, f"{name}: {seen[0]}: " + "; ".join(found))
    print(f"{name}: {seen[0]}{' (the limit)' if limit else ''}")
    return limit


def run(session, tools, clip, wm, frame, screen):
    """One viewer through the five states; returns whether any was at the limit, and whether the
    run ended at the start for it."""
    name = "{} {}x{} {}x{}".format(wm, *screen, *frame)
    area = session.work_area()
    viewer = session.start_viewer(tools.viewer, clip)
    original, scaled = session.wait_for_windows()
    shown = lambda percent: xs.shown_size(xs.target_size(tools, *frame, percent))
    check = lambda percent, state: wait_for_layout(session, original, scaled, shown(percent),
                                                   frame, area, wm, f"{name} {state}")
    limit = check(150, "at the start")
    seen_states = [1]
    # At the limit from the start the slider bar is not wholly in view: a click cannot be counted
    # on to reach the handle, so the run ends there.
    if not limit:
        session.click(original, *session.slider_handle(original))
        limit |= check(150, "after a click on the handle")
        seen_states.append(2)
        session.key(original, "End")
        limit |= check(500, "after End")
        session.key(original, "Home")
        limit |= check(0, "after Home")
        # On the image, away from the slider bar: the window manager raises "Original".
        client = session.geometry(original)
        session.click(original, min(20, client[2] - 1), max(0, -client[1]) + 10)
        limit |= check(0, "after a click on Original")
    session.key(original, "Escape")
    status, stderr = xs.finish(viewer)
    xs.check(status == 0 and stderr == "", f"{name}: status {status}, standard error {stderr!r}")
    return limit, len(seen_states) == 1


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
                    limit, at_start = run(session, tools, clips[frame], wm, frame, screen)
                    result = ("the limit from the start" if at_start else
                              "the limit" if limit else "holds")
                    result += f" ({time.monotonic() - started:.0f} s)"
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
