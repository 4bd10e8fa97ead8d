# SPDX-License-Identifier: MIT
"""Unusual but valid videos: tiny, odd, very wide or tall frames and other sample formats play at
every slider position the test sets, "Bresenham" takes the size computeTargetSize gives, and the
run ends with status 0 when asked."""

import subprocess
import time

import x_session as xs

# The initial position first, then each one the slider is moved to.
PERCENTS = (150, 0, 1, 2, 100, 500)
FRAMES = 1000  # long enough to outlast every slider move
BARS = f"smptebars=rate=25:duration={FRAMES // 25}"

# name, FFmpeg source, output options, frame size. FFV1 keeps odd sizes and every sample format.
VIDEOS = [
    ("1x1", BARS + ":size=1x1", ("-c:v", "ffv1", "-pix_fmt", "bgr0"), (1, 1)),
    ("2x2", BARS + ":size=2x2", ("-c:v", "ffv1", "-pix_fmt", "bgr0"), (2, 2)),
    ("3x3", BARS + ":size=3x3", ("-c:v", "ffv1", "-pix_fmt", "bgr0"), (3, 3)),
    ("5x3", BARS + ":size=5x3", ("-c:v", "ffv1", "-pix_fmt", "bgr0"), (5, 3)),
    ("322x242", BARS + ":size=322x242", ("-c:v", "ffv1", "-pix_fmt", "bgr0"), (322, 242)),
    ("4000x16 strip", BARS + ":size=4000x16", ("-c:v", "ffv1", "-pix_fmt", "bgr0"), (4000, 16)),
    ("16x2000 column", BARS + ":size=16x2000", ("-c:v", "ffv1", "-pix_fmt", "bgr0"), (16, 2000)),
    ("grey", BARS + ":size=64x48", ("-c:v", "ffv1", "-pix_fmt", "gray"), (64, 48)),
    ("10-bit", BARS + ":size=64x48", ("-c:v", "ffv1", "-pix_fmt", "yuv444p10le"), (64, 48)),
    ("alpha", BARS + ":size=64x48", ("-c:v", "ffv1", "-pix_fmt", "yuva420p"), (64, 48)),
]


def play_at_every_percent(session, tools, name, clip, frame_size):
    viewer = session.start_viewer(tools.viewer, clip)
    original, scaled = session.wait_for_windows()
    for percent in PERCENTS:
        if percent != PERCENTS[0]:
            session.set_scale(original, percent)
        target = xs.target_size(tools, *frame_size, percent)
        try:
            session.wait_for_size(scaled, *xs.shown_size(target))
        except xs.Failure as failure:
            raise xs.Failure(f"{name} at {percent} % (target {target}): {failure}")
        xs.check(viewer.poll() is None, f"{name} at {percent} %: ended with {viewer.poll()}")
    session.key(original, "Escape")
    status, stderr = xs.finish(viewer)
    xs.check(status == 0, f"{name}: status {status}, standard error {stderr[-2000:]!r}")


def size_change_midway(session, tools):
    """An MPEG-2 stream that switches from 64x48 to 320x240. OpenCV 4.6's capture keeps the first
    size for the whole stream, so "Bresenham" must show one of the two sizes scaled, and the run
    must end by itself with 0."""
    small = xs.make_ffmpeg_clip(session, "small.m2v", "testsrc=size=64x48:rate=25:duration=4",
                                "-c:v", "mpeg2video")
    large = xs.make_ffmpeg_clip(session, "large.m2v", "testsrc=size=320x240:rate=25:duration=4",
                                "-c:v", "mpeg2video")
    joined = session.path("size-change.m2v")
    with open(joined, "wb") as out:
        for part in (small, large):
            with open(part, "rb") as piece:
                out.write(piece.read())
    viewer = session.start_viewer(tools.viewer, joined)
    scaled = session.wait_for_window(xs.SCALED)
    allowed = {xs.shown_size(xs.target_size(tools, w, h, 150)) for w, h in ((64, 48), (320, 240))}
    # Until the first frame is shown the window has a size of Qt's choosing.
    xs.wait_until(lambda: session.geometry(scaled)[2:] in allowed, 20, "",
                  lambda: f"size change: no first frame at one of {allowed} within 20 s, "
                          f"Bresenham is {session.geometry(scaled)[2:]}")
    while viewer.poll() is None:
        try:
            size = session.geometry(scaled)[2:]
        except subprocess.CalledProcessError:
            continue  # the window went with the end of the run
        xs.check(size in allowed, f"size change: Bresenham is {size}, not one of {allowed}")
        time.sleep(0.1)
    status, stderr = xs.finish(viewer)
    xs.check(status == 0, f"size change: status {status}, standard error {stderr[-500:]!r}")


def test(tools):
    # Tall enough for the column's "Original" and its slider to lie on the screen.
    with xs.XSession(1600, 2100) as session:
        for name, source, options, frame_size in VIDEOS:
            clip = xs.make_ffmpeg_clip(session, name.split()[0] + ".mkv", source, *options)
            play_at_every_percent(session, tools, name, clip, frame_size)
        size_change_midway(session, tools)


xs.main(test)
