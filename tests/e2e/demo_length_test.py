# SPDX-License-Identifier: MIT
"""The test pattern scripts/run plays lasts: at least 12 000 frames, each held for at least the
loop's 10 ms wait for a key, so 2 minutes at the very least; under 50 MB; and the viewer plays it
at 640 x 480."""

import os
import subprocess

import x_session as xs

MAKE_DEMO = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                         "make_demo_pattern.sh")
SHORTEST_RUN_S = 120
KEY_WAIT_S = 0.010
LARGEST_BYTES = 50 * 1000 * 1000


def probe(clip, entries, *options):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", *options,
                          "-show_entries", "stream=" + entries, "-of", "csv=p=0", clip],
                         check=True, capture_output=True, text=True).stdout
    return [int(value) for value in out.strip().split(",")]


def test(tools):
    with xs.XSession() as session:
        clip = session.path("test-pattern.mkv")
        subprocess.run([MAKE_DEMO, tools.pattern, clip], check=True)
        xs.check(not os.path.exists(session.path("test-pattern.partial.mkv")),
                 "the partial file is left behind")
        # Decoded, not taken from the header: every frame counts only if it can be read.
        frames, = probe(clip, "nb_read_frames", "-count_frames")
        xs.check(frames * KEY_WAIT_S >= SHORTEST_RUN_S,
                 f"{frames} frames play for {frames * KEY_WAIT_S:.0f} s at the least, under "
                 f"{SHORTEST_RUN_S} s")
        size = os.path.getsize(clip)
        xs.check(size < LARGEST_BYTES, f"the pattern takes {size} bytes")
        xs.check(probe(clip, "width,height") == [640, 480], "the pattern is not 640 x 480")
        print(f"{frames} frames, {size} bytes")

        viewer = session.start_viewer(tools.viewer, clip)
        original, scaled = session.wait_for_windows()
        session.wait_for_size(scaled, 960, 720)
        session.key(original, "Escape")
        status, stderr = xs.finish(viewer)
        xs.check(status == 0 and stderr == "", f"status {status}, standard error {stderr!r}")


xs.main(test)
