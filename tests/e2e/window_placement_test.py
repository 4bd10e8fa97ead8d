"""The slider bar of "Original" lies on the screen from top to bottom, from its left end, and
"Bresenham" stays clear of it while showing as much of itself as the screen leaves, on screens
from 1024 x 768 to 3840 x 2160, for sources from 320 x 240 to 3840 x 2160, with openbox framing
the windows and without a window manager. All from the X server's own geometry."""

import subprocess

import x_session as xs

GAP = 8
# Frames per clip, by source: enough to outlast every wait at the speed each plays at 150 %.
SOURCES = {(64, 48): 1500, (320, 240): 1500, (640, 480): 1500, (1920, 1080): 600,
           (3840, 2160): 300}
ISSUE_SCREENS = [(1024, 768), (1366, 768), (1920, 1080), (2560, 1440)]

# frame size, screen size, with openbox. The test pattern scripts/run plays and an HD frame on
# four ordinary screens, each with and without a window manager, then the ends of the range.
CASES = [(frame, screen, wm) for screen in ISSUE_SCREENS for frame in ((640, 480), (1920, 1080))
         for wm in (False, True)] + [
    ((320, 240), (1024, 768), False),
    ((3840, 2160), (1024, 768), True),
    ((3840, 2160), (3840, 2160), False),
    ((320, 240), (3840, 2160), True),
    ((1920, 1080), (3840, 2160), True),
    # Narrow: the slider widens "Original" past its image, and the windows do not fit side by side.
    ((64, 48), (300, 300), False),
]


def intersection(a, b):
    """The overlap of two (x, y, width, height) rectangles, or None."""
    left, top = max(a[0], b[0]), max(a[1], b[1])
    right, bottom = min(a[0] + a[2], b[0] + b[2]), min(a[1] + a[3], b[1] + b[3])
    return (left, top, right - left, bottom - top) if right > left and bottom > top else None


def area(rect):
    return rect[2] * rect[3] if rect else 0


def with_frame(rect, extents):
    left, right, top, bottom = extents
    return rect[0] - left, rect[1] - top, rect[2] + left + right, rect[3] + top + bottom


def placement_faults(session, original, scaled, frame, screen_size):
    """What is wrong with the windows as they are now: an empty list when nothing is."""
    screen = (0, 0, *screen_size)
    o, s = session.geometry(original), session.geometry(scaled)
    o_extents = session.frame_extents(original)
    o_outer, s_outer = with_frame(o, o_extents), with_frame(s, session.frame_extents(scaled))
    image_height = max(frame[1], xs.SMALLEST_WINDOW_SIDE)
    bar = (o[0], o[1] + image_height, o[2], o[3] - image_height)
    faults = []
    if bar[1] < 0 or bar[1] + bar[3] > screen_size[1]:
        faults.append(f"the slider bar {bar} is not on the screen from top to bottom")
    if o_outer[2] <= screen_size[0]:
        if area(intersection(bar, screen)) != area(bar):
            faults.append(f"the slider bar {bar} is not wholly on the screen")
    elif not 0 <= bar[0] <= o_extents[0]:
        faults.append(f"the slider bar {bar} of an Original wider than the screen does not "
                      f"start at the screen's left edge")
    if intersection(s_outer, bar):
        faults.append(f"Bresenham {s_outer} covers the slider bar {bar}")
    # As much of "Bresenham" as the screen leaves: all its width and height beside "Original",
    # else its width, and the height above the slider bar and the frame's edge below it.
    if o_outer[2] + GAP + s_outer[2] <= screen_size[0]:
        room = (s_outer[2], screen_size[1])
    else:
        room = (screen_size[0], screen_size[1] - (bar[3] + o_extents[3]))
    shown = area(intersection(s_outer, screen))
    possible = min(s_outer[2], room[0]) * min(s_outer[3], room[1])
    if shown != possible:
        faults.append(f"Bresenham {s_outer} shows {shown} pixels on the screen, not {possible}")
    return faults, o_outer, s_outer


def check_placement(session, tools, frame, screen_size, clip, name):
    viewer = session.start_viewer(tools.viewer, clip)
    original, scaled = session.wait_for_windows()
    session.wait_for_size(scaled, *xs.shown_size(xs.target_size(tools, *frame, 150)))
    last = []

    def placed():
        last[:] = placement_faults(session, original, scaled, frame, screen_size)
        return not last[0]

    xs.wait_until(placed, 10, "", lambda: f"{name}: Original {last[1]}, Bresenham {last[2]}: " +
                  "; ".join(last[0]))
    print(f"{name}: Original {last[1]}, Bresenham {last[2]} (frames included)")
    session.key(original, "Escape")
    status, stderr = xs.finish(viewer)
    xs.check(status == 0 and stderr == "", f"{name}: status {status}, standard error {stderr!r}")


def test(tools):
    with xs.XSession() as scratch:
        clips = {}
        for size, frames in SOURCES.items():
            # One grey H.264 clip per size: small, and quick to make even at 3840 x 2160.
            clips[size] = xs.make_ffmpeg_clip(
                scratch, "{}x{}.mkv".format(*size),
                "color=c=gray:size={}x{}:rate=25".format(*size), "-frames:v", str(frames),
                "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p")
        for frame, screen, wm in CASES:
            name = "{}x{} on {}x{} {}".format(*frame, *screen,
                                               "with openbox" if wm else "without a window manager")
            with xs.XSession(*screen, window_manager=wm) as session:
                check_placement(session, tools, frame, screen, clips[frame], name)


xs.main(test)
