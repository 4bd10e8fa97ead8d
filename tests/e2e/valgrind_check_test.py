# SPDX-License-Identifier: MIT
"""The viewer under valgrind's memcheck (optimised build only): a short clip at 150 %, 500 %, 0 %
and 100 %, played to its end, after which memcheck must report no error in the viewer's process.
valgrind_suppressions.txt suppresses, by their frames, the errors of the system's and OpenCV's own
code; every error whose stack passes through the viewer's code outside those stays reported."""

import os
import re

import x_session as xs

FRAMES = 120
SUPPRESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                            "valgrind_suppressions.txt")
TIMEOUT = 120  # memcheck runs the viewer some 20 to 50 times slower


def test(tools):
    with xs.XSession() as session:
        clip = xs.make_still_clip(session, tools, "clip.avi", 320, 240, FRAMES)
        # One log per process: a process the viewer's libraries fork runs under memcheck too.
        log = session.path("memcheck.%p")
        memcheck = ("valgrind", "--leak-check=no", "--num-callers=40", "--show-error-list=yes",
                    "--suppressions=" + SUPPRESSIONS, "--log-file=" + log)
        viewer = session.start_viewer(tools.viewer, clip, run_as=memcheck)
        original, scaled = session.wait_for_windows(timeout=TIMEOUT)
        session.wait_for_size(scaled, 480, 360, timeout=TIMEOUT)
        for percent in (500, 0, 100):
            session.set_scale(original, percent)
            session.wait_for_size(scaled, *xs.shown_size(xs.target_size(tools, 320, 240, percent)),
                                  timeout=TIMEOUT)
        status, stderr = xs.finish(viewer, timeout=10 * TIMEOUT)
        with open(log.replace("%p", str(viewer.pid)), encoding="utf-8", errors="replace") as f:
            report = f.read()
        summary = re.findall(r"ERROR SUMMARY: (\d+) errors", report)
        xs.check(summary and set(summary) == {"0"}, f"memcheck reports errors:\n{report[-20000:]}")
        xs.check(status == 0, f"status {status}, standard error {stderr[-3000:]!r}")
        used = re.findall(r"used_suppression:\s+(\d+)\s+(\S+)", report)
        print("suppressed (count, name):", used or "none")


xs.main(test)
