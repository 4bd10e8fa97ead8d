# SPDX-License-Identifier: MIT
"""A slider storm: while a clip plays, keys and mouse drags throw the slider across 0..500 for
several seconds. The viewer survives, and the frames after the storm are scaled by the slider's
last position."""

import random
import time

import x_session as xs

FRAME_WIDTH, FRAME_HEIGHT = 320, 240
STORM_SECONDS = 6
STORM_KEYS = ("Home", "End", "Page_Up", "Page_Down", "Left", "Right")
FINAL_PERCENT = 37  # an odd position, reached only by steps: 320 x 240 becomes 116 x 88


def drag_across(session, original, moves):
    """Grabs the slider's handle at its right end and drags it back and forth from the window's
    left edge (past the groove's start, which is right of the label, so 0 is reached too) to the
    right end."""
    _, _, width, height = session.geometry(original)
    left, right, y = 0, width - 12, height - 12
    session.key(original, "End")
    session.run_tool("xdotool", "mousemove", "--window", original, str(right), str(y),
                     "mousedown", "1")
    try:
        for x in moves:
            session.run_tool("xdotool", "mousemove", "--window", original,
                             str(left + (right - left) * x // 100), str(y))
    finally:
        session.run_tool("xdotool", "mouseup", "1")


def test(tools):
    pick = random.Random(4)
    with xs.XSession() as session:
        clip = xs.make_still_clip(session, tools, "long.avi", FRAME_WIDTH, FRAME_HEIGHT, 6000)
        viewer = session.start_viewer(tools.viewer, clip)
        original, scaled = session.wait_for_windows()
        session.wait_for_size(scaled, 480, 360)

        session.focus_slider(original)
        deadline = time.monotonic() + STORM_SECONDS
        bursts = 0
        while time.monotonic() < deadline:
            session.key(original, "--delay", "1", *pick.choices(STORM_KEYS, k=40))
            drag_across(session, original, [pick.randrange(0, 101) for _ in range(10)])
            bursts += 1
            xs.check(viewer.poll() is None, f"the viewer ended in the storm with {viewer.poll()}")
        print(f"{bursts} bursts of 40 keys and a 10-step drag in {STORM_SECONDS} s")

        session.set_scale(original, FINAL_PERCENT)
        expected = xs.shown_size(xs.target_size(tools, FRAME_WIDTH, FRAME_HEIGHT, FINAL_PERCENT))
        session.wait_for_size(scaled, *expected)
        time.sleep(0.5)  # many frames later, the size still holds
        xs.check(session.geometry(scaled)[2:] == expected,
                 f"after the storm Bresenham is {session.geometry(scaled)[2:]}, not {expected}")
        session.key(original, "Escape")
        status, stderr = xs.finish(viewer, timeout=10)
        xs.check(status == 0 and stderr == "", f"status {status}, standard error {stderr!r}")


xs.main(test)
