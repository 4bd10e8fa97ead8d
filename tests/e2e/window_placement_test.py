"""Both windows start on the screen, whatever its size: "Bresenham" beside "Original" where the
two fit side by side, else pulled back onto the screen over "Original", which keeps a strip in
view. Narrow frames show the placement after the first frame, when the slider has widened
"Original"."""

import os
import subprocess
import tempfile

import x_session as xs

GAP = 8
STRIP = 64

# name, frame size, screen size
CASES = [
    ("room to spare", (320, 240), (1600, 1200)),
    ("short by the gap", (320, 240), (800, 600)),
    ("fits only over Original", (320, 240), (640, 480)),
    ("larger than the screen", (480, 360), (480, 360)),
    ("narrow frame, beside the widened Original", (64, 48), (330, 300)),
    ("narrow frame, over the widened Original", (64, 48), (260, 300)),
]


def intersection(a, b):
    """The overlap of two (x, y, width, height) rectangles, or None."""
    left, top = max(a[0], b[0]), max(a[1], b[1])
    right, bottom = min(a[0] + a[2], b[0] + b[2]), min(a[1] + a[3], b[1] + b[3])
    return (left, top, right - left, bottom - top) if right > left and bottom > top else None


def area(rect):
    return rect[2] * rect[3] if rect else 0


def check_on_screen(name, title, window, screen):
    fits = window[2] <= screen[2] and window[3] <= screen[3]
    shown = area(intersection(window, screen))
    xs.check(shown == area(window) if fits else shown > 0,
             f"{name}: {title} at {window} is {'not wholly' if fits else 'not'} on the screen "
             f"{screen[2:]}")


def check_placement(session, tools, name, frame, screen_size, clip):
    viewer = session.start_viewer(tools.viewer, clip)
    original, scaled = session.wait_for_windows()
    session.wait_for_size(scaled, *xs.shown_size(xs.target_size(tools, *frame, 150)))

    # After its first frame the viewer places "Bresenham" by the windows' real widths: beside
    # "Original" if it fits, else ending at the screen's right edge, but not left of the strip.
    def expected_x(o, s):
        return min(o[2] + GAP, max(screen_size[0] - s[2], STRIP))

    xs.wait_until(lambda: expected_x(session.geometry(original), session.geometry(scaled)) ==
                  session.geometry(scaled)[0], 5, "",
                  lambda: f"{name}: Bresenham at {session.geometry(scaled)} is not where the "
                          f"rule puts it beside Original at {session.geometry(original)} on a "
                          f"{screen_size} screen")
    o, s = session.geometry(original), session.geometry(scaled)
    screen = (0, 0, *screen_size)
    check_on_screen(name, "Original", o, screen)
    check_on_screen(name, "Bresenham", s, screen)
    covered = intersection(o, s)
    original_in_view = area(intersection(o, screen)) - area(covered and intersection(covered,
                                                                                       screen))
    xs.check(original_in_view > 0, f"{name}: Bresenham {s} covers all of Original {o}")
    if o[2] + GAP + s[2] <= screen_size[0]:
        xs.check(intersection(o, s) is None, f"{name}: Bresenham {s} overlaps Original {o}")
    print(f"{name}: {frame[0]}x{frame[1]} on {screen_size[0]}x{screen_size[1]}: Original {o}, "
          f"Bresenham {s}")

    session.key(original, "Escape")
    status, stderr = xs.finish(viewer)
    xs.check(status == 0 and stderr == "", f"{name}: status {status}, standard error {stderr!r}")


def test(tools):
    with tempfile.TemporaryDirectory(prefix="viewer-e2e-") as scratch:
        clips = {}
        for name, frame, screen in CASES:
            if frame not in clips:
                # Long enough to outlast every wait.
                clips[frame] = os.path.join(scratch, "{}x{}.avi".format(*frame))
                subprocess.run([tools.pattern, "--width", str(frame[0]), "--height",
                                str(frame[1]), "--frames", "1500", "--still", "--codec", "MJPG",
                                clips[frame]], check=True)
            with xs.XSession(*screen) as session:
                check_placement(session, tools, name, frame, screen, clips[frame])


xs.main(test)
