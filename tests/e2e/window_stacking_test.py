# SPDX-License-Identifier: MIT
"""The windows while the slider is in use, with openbox (which raises a window on a click) and
without a window manager, all from the X server's stacking order and geometry: after a click on
the slider's handle, after Page Up x 10 (200 %), End (500 %), Home (0 %) and Page Up x 60 (300 %),
what of "Bresenham" lies on the screen is not covered by "Original", the slider bar is on the
screen and clear of "Bresenham", and the title bar of "Original" is on the screen when it is no
taller than the screen, that of "Bresenham" when it fits above the slider bar.
Once the user has moved a window, a change of scale moves neither."""

import time

import x_session as xs
from window_placement_test import intersection, slider_bar_faults, with_frame

SCREENS = [(1280, 800), (1366, 768), (1920, 1080)]
# Frames per clip, by source: enough to outlast every step at the speed each plays at 500 %.
SOURCES = {(640, 480): 3000, (1920, 1080): 1500}
# After the click on the handle: the key presses and the percentage each leaves.
STEPS = [(["Page_Up"] * 10, 200), (["End"], 500), (["Home"], 0), (["Page_Up"] * 60, 300)]


class Windows:
    """Both windows as the X server has them: frames included, on the root window."""

    def __init__(self, session, original, scaled):
        self.original_client = session.geometry(original)
        self.original_extents = session.frame_extents(original)
        self.original = with_frame(self.original_client, self.original_extents)
        self.scaled_extents = session.frame_extents(scaled)
        self.scaled = with_frame(session.geometry(scaled), self.scaled_extents)
        self.scaled_on_top = session.stacked_above(scaled, original)

    def __eq__(self, other):
        return (self.original, self.scaled, self.scaled_on_top) == (
            other.original, other.scaled, other.scaled_on_top)

    def __str__(self):
        return (f"Original {self.original}, Bresenham {self.scaled} "
                f"{'above' if self.scaled_on_top else 'below'} it")


def faults(windows, frame, screen):
    """What a user would find wrong with the windows: an empty list when nothing is."""
    width, height = screen
    found = slider_bar_faults(windows.original_client, windows.original_extents, windows.scaled,
                              frame, screen)
    scaled_on_screen = intersection(windows.scaled, (0, 0, width, height))
    covered = scaled_on_screen and intersection(windows.original, scaled_on_screen)
    if not windows.scaled_on_top and covered:
        found.append(f"Original covers {covered} of Bresenham")
    # The slider bar with the frame's bottom border.
    bar = windows.original_client[3] - max(frame[1], xs.SMALLEST_WINDOW_SIDE) + \
        windows.original_extents[3]
    for name, rect, room in ((xs.ORIGINAL, windows.original, height),
                             (xs.SCALED, windows.scaled, height - bar)):
        if rect[3] <= room and not 0 <= rect[1] <= height - rect[3]:
            found.append(f"{name} {rect} fits in {room} rows, but its title bar is off the screen")
    return found


def wait_for_layout(session, original, scaled, shown, frame, screen, name):
    """Waits for "Bresenham" to show an image of size shown and both windows to stay put, then
    checks them."""
    session.wait_for_size(scaled, *shown)
    seen = [Windows(session, original, scaled)]

    def settled():
        time.sleep(0.1)
        seen[:] = [Windows(session, original, scaled), seen[0]]
        return seen[0] == seen[1] and not faults(seen[0], frame, screen)

    xs.wait_until(settled, 10, "", lambda: f"{name}: {seen[0]}: " +
                  "; ".join(faults(seen[0], frame, screen) or ["it keeps moving"]))
    print(f"{name}: {seen[0]}")
    return seen[0]


def check_scales(session, tools, clip, frame, screen, name):
    viewer = session.start_viewer(tools.viewer, clip)
    original, scaled = session.wait_for_windows()
    shown = lambda percent: xs.shown_size(xs.target_size(tools, *frame, percent))
    wait_for_layout(session, original, scaled, shown(150), frame, screen, f"{name} at start")

    # On the handle itself: the scale stays, and only the window manager's raise can move
    # anything.
    session.click(original, *session.slider_handle(original))
    wait_for_layout(session, original, scaled, shown(150), frame, screen,
                    f"{name} after a click on the handle")
    for keys, percent in STEPS:
        session.key(original, "--delay", "1", *keys)
        last = wait_for_layout(session, original, scaled, shown(percent), frame, screen,
                               f"{name} at {percent} %")

    # The user moves "Original" once the windows have settled (the viewer takes a move within
    # 0.3 s of the windows stopping for the window manager's answer); a new scale leaves both
    # windows where they are. (Larger, so that openbox, which brings back a window that shrinks
    # off the screen, keeps out of it.)
    time.sleep(1)
    moved = (last.original_client[0] + 40, last.original_client[1] - 30)
    session.run_tool("xdotool", "windowmove", "--sync", original, *map(str, moved))
    time.sleep(0.3)
    before = Windows(session, original, scaled)
    session.key(original, "End")
    session.wait_for_size(scaled, *shown(500))
    time.sleep(0.5)  # many frames later
    after = Windows(session, original, scaled)
    xs.check((after.original[:2], after.scaled[:2]) == (before.original[:2], before.scaled[:2]),
             f"{name}: moved by the user to {before}, the windows went to {after} at 500 %")

    session.key(original, "Escape")
    status, stderr = xs.finish(viewer)
    xs.check(status == 0 and stderr == "", f"{name}: status {status}, standard error {stderr!r}")


def test(tools):
    wm = tools.part == "openbox"
    with xs.XSession() as scratch:
        clips = {size: xs.make_ffmpeg_clip(
            scratch, "{}x{}.mkv".format(*size), "color=c=gray:size={}x{}:rate=25".format(*size),
            "-frames:v", str(frames), "-c:v", "libx264", "-preset", "ultrafast",
            "-pix_fmt", "yuv420p") for size, frames in SOURCES.items()}
        for screen in SCREENS:
            for frame, clip in clips.items():
                name = "{}x{} on {}x{} {}".format(
                    *frame, *screen, "with openbox" if wm else "without a window manager")
                with xs.XSession(*screen, window_manager=wm) as session:
                    check_scales(session, tools, clip, frame, screen, name)


xs.main(test)
