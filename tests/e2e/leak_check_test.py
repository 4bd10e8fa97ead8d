# SPDX-License-Identifier: MIT
"""A LeakSanitizer run (sanitizer build only): a few hundred frames at 150 %, 500 %, 0 % and
100 %, played to the end of the clip, after which LeakSanitizer must report no leak. Leaks whose
stacks lie in the GUI and system libraries are suppressed by leak_suppressions.txt (passed in
LSAN_OPTIONS by CTest); the count of those is printed, for the record."""

import os
import re

import x_session as xs

FRAMES = 300


def test(tools):
    xs.check("detect_leaks=1" in os.environ.get("ASAN_OPTIONS", ""),
             "leak detection is not on in ASAN_OPTIONS")
    xs.check("suppressions=" in os.environ.get("LSAN_OPTIONS", ""), "no LSAN_OPTIONS suppressions")
    with xs.XSession() as session:
        clip = xs.make_still_clip(session, tools, "clip.avi", 320, 240, FRAMES)
        viewer = session.start_viewer(tools.viewer, clip)
        original, scaled = session.wait_for_windows()
        session.wait_for_size(scaled, 480, 360)
        for percent in (500, 0, 100):
            session.set_scale(original, percent)
            session.wait_for_size(scaled, *xs.shown_size(xs.target_size(tools, 320, 240, percent)))
        status, stderr = xs.finish(viewer, timeout=120)
        xs.check("ERROR: LeakSanitizer" not in stderr,
                 f"LeakSanitizer reports a leak:\n{stderr[-6000:]}")
        xs.check(status == 0, f"status {status}, standard error {stderr[-3000:]!r}")
        suppressed = re.findall(r"^\s*(\d+)\s+(\d+)\s+(\S+)\s*$", stderr, re.MULTILINE)
        print("suppressed leaks (count, bytes, pattern):", suppressed or "none")


xs.main(test)
