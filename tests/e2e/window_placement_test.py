# SPDX-License-Identifier: MIT
"""Where the viewer puts its windows, on screens from 300 x 300 to 3840 x 2160, for sources from
64 x 48 to 3840 x 2160, with openbox framing the windows and without a window manager, all from the
X server's own geometry: each window where the table says, and on every screen what a user must
see: the slider bar of "Original" on the screen from top to bottom (wholly, or from its left end
when "Original" is wider than the screen), and "Bresenham" clear of it."""

import x_session as xs

# Frames per clip, by source: enough to outlast every wait at the speed each plays at 150 %.
SOURCES = {(64, 48): 1500, (320, 240): 1500, (640, 480): 1500, (1920, 1080): 600,
           (3840, 2160): 300}

# Each window's frame as (x, y, width, height) on the root window, worked out by hand. Qt gives
# "Original" its image with a slider bar of 25 pixels below it (and at least 216 x 69 for the
# image, which the slider needs), "Bresenham" its image, the source at 150 %; openbox adds a
# 1-pixel border on each side and a 20-pixel title bar (2 across, 21 down). So:
#   640 x 480:   Original  640 x  505, Bresenham  960 x  720; framed  642 x  526,  962 x  741
#   1920 x 1080: Original 1920 x 1105, Bresenham 2880 x 1620; framed 1922 x 1126, 2882 x 1641
#   320 x 240:   Original  320 x  265, Bresenham  480 x  360; framed  322 x  286,  482 x  381
#   3840 x 2160: Original 3840 x 2185, Bresenham 5760 x 3240; framed 3842 x 2206, 5762 x 3261
#   64 x 48:     Original  216 x   94, Bresenham   96 x   72
# Where both fit side by side 8 pixels apart, both are at the top, "Bresenham" 8 pixels right of
# "Original". Otherwise "Original" has its bottom edge on the screen's (y = screen height -
# its height) and "Bresenham" its right edge on the screen's (x = 0 when it is wider), at the top,
# or moved up until its bottom edge is on the slider bar's top (the bar and the frame's bottom
# border: 25 pixels, 26 with openbox). None of these cases has a "Bresenham" too tall for above
# the bar with half the screen beside "Original", which goes beside it (window_stacking_test.py
# reaches that at higher scales).
CASES = [
    # source, screen, openbox, Original, Bresenham
    ((640, 480), (1024, 768), False, (0, 263, 640, 505), (64, 0, 960, 720)),
    ((640, 480), (1024, 768), True, (0, 242, 642, 526), (62, 0, 962, 741)),
    ((1920, 1080), (1024, 768), False, (0, -337, 1920, 1105), (0, -877, 2880, 1620)),
    ((1920, 1080), (1024, 768), True, (0, -358, 1922, 1126), (0, -899, 2882, 1641)),
    ((640, 480), (1366, 768), False, (0, 263, 640, 505), (406, 0, 960, 720)),
    ((640, 480), (1366, 768), True, (0, 242, 642, 526), (404, 0, 962, 741)),
    ((1920, 1080), (1366, 768), False, (0, -337, 1920, 1105), (0, -877, 2880, 1620)),
    ((1920, 1080), (1366, 768), True, (0, -358, 1922, 1126), (0, -899, 2882, 1641)),
    ((640, 480), (1920, 1080), False, (0, 0, 640, 505), (648, 0, 960, 720)),
    ((640, 480), (1920, 1080), True, (0, 0, 642, 526), (650, 0, 962, 741)),
    ((1920, 1080), (1920, 1080), False, (0, -25, 1920, 1105), (0, -565, 2880, 1620)),
    ((1920, 1080), (1920, 1080), True, (0, -46, 1922, 1126), (0, -587, 2882, 1641)),
    ((640, 480), (2560, 1440), False, (0, 0, 640, 505), (648, 0, 960, 720)),
    ((640, 480), (2560, 1440), True, (0, 0, 642, 526), (650, 0, 962, 741)),
    ((1920, 1080), (2560, 1440), False, (0, 335, 1920, 1105), (0, -205, 2880, 1620)),
    ((1920, 1080), (2560, 1440), True, (0, 314, 1922, 1126), (0, -227, 2882, 1641)),
    ((320, 240), (1024, 768), False, (0, 0, 320, 265), (328, 0, 480, 360)),
    ((3840, 2160), (1024, 768), True, (0, -1438, 3842, 2206), (0, -2519, 5762, 3261)),
    ((3840, 2160), (3840, 2160), False, (0, -25, 3840, 2185), (0, -1105, 5760, 3240)),
    ((320, 240), (3840, 2160), True, (0, 0, 322, 286), (330, 0, 482, 381)),
    # Bresenham fits above the slider bar at the top: it keeps its right edge on the screen's.
    ((1920, 1080), (3840, 2160), True, (0, 1034, 1922, 1126), (958, 0, 2882, 1641)),
    # Narrow: the slider widens "Original" past its image, and the windows do not fit side by side.
    ((64, 48), (300, 300), False, (0, 206, 216, 94), (204, 0, 96, 72)),
]


def intersection(a, b):
    """The overlap of two (x, y, width, height) rectangles, or None."""
    left, top = max(a[0], b[0]), max(a[1], b[1])
    right, bottom = min(a[0] + a[2], b[0] + b[2]), min(a[1] + a[3], b[1] + b[3])
    return (left, top, right - left, bottom - top) if right > left and bottom > top else None


def with_frame(rect, extents):
    left, right, top, bottom = extents
    return rect[0] - left, rect[1] - top, rect[2] + left + right, rect[3] + top + bottom


def slider_bar_faults(original, o_extents, scaled_outer, frame, screen_size):
    """What a user would find wrong with the slider bar of "Original" (its client area and frame
    extents as given): an empty list when nothing is."""
    width, height = screen_size
    image_height = max(frame[1], xs.SMALLEST_WINDOW_SIDE)
    bar = (original[0], original[1] + image_height, original[2], original[3] - image_height)
    faults = []
    if bar[1] < 0 or bar[1] + bar[3] > height:
        faults.append(f"the slider bar {bar} is not on the screen from top to bottom")
    if original[2] + o_extents[0] + o_extents[1] <= width:
        if bar[0] < 0 or bar[0] + bar[2] > width:
            faults.append(f"the slider bar {bar} is not wholly on the screen")
    elif not 0 <= bar[0] <= o_extents[0]:
        faults.append(f"the slider bar {bar} of an Original wider than the screen does not "
                      f"start at the screen's left edge")
    if intersection(scaled_outer, bar):
        faults.append(f"Bresenham {scaled_outer} covers the slider bar {bar}")
    return faults


def check_placement(session, tools, clip, case, name):
    frame, screen, _, expected_original, expected_scaled = case
    viewer = session.start_viewer(tools.viewer, clip)
    original, scaled = session.wait_for_windows()
    seen = []

    def look():
        o_extents = session.frame_extents(original)
        seen[:] = [session.geometry(original), o_extents,
                   with_frame(session.geometry(scaled), session.frame_extents(scaled))]
        return with_frame(seen[0], o_extents), seen[2]

    def shown_as():
        return f"{name}: Original {with_frame(seen[0], seen[1])}, Bresenham {seen[2]}"

    # The first frame gives "Bresenham" its size; the windows are placed once it is shown.
    xs.wait_until(lambda: look()[1][2:] == expected_scaled[2:], 20, "",
                  lambda: shown_as() + f", never {expected_scaled[2]}x{expected_scaled[3]}")
    xs.wait_until(lambda: look() == (expected_original, expected_scaled), 10, "",
                  lambda: shown_as() + f", not {expected_original} and {expected_scaled}")
    faults = slider_bar_faults(seen[0], seen[1], seen[2], frame, screen)
    xs.check(not faults, f"{name}: " + "; ".join(faults))
    print(f"{name}: Original {expected_original}, Bresenham {expected_scaled} (frames included)")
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
        for case in CASES:
            frame, screen, wm = case[:3]
            name = "{}x{} on {}x{} {}".format(*frame, *screen,
                                               "with openbox" if wm else "without a window manager")
            with xs.XSession(*screen, window_manager=wm) as session:
                check_placement(session, tools, clips[frame], case, name)


if __name__ == "__main__":  # window_stacking_test.py uses its checks
    xs.main(test)
