# SPDX-License-Identifier: MIT
"""An OpenCV error in the frame loop, here no memory for 500 % of a large frame, ends the run with
one line on standard error and status 1, after the windows are closed, rather than an abort."""

import resource

import x_session as xs

FRAME_WIDTH, FRAME_HEIGHT = 1920, 1080
# Room for frames at 150 %, far short of the ~450 MB more that 500 % needs.
HEADROOM_BYTES = 150 * 1024 * 1024


def address_space_in_use(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmSize:"):
                return int(line.split()[1]) * 1024
    raise xs.Failure("no VmSize for the viewer")


def test(tools):
    with xs.XSession(2048, 1536) as session:
        clip = xs.make_still_clip(session, tools, "large.avi", FRAME_WIDTH, FRAME_HEIGHT, 200)
        viewer = session.start_viewer(tools.viewer, clip)
        original, scaled = session.wait_for_windows()
        session.wait_for_size(scaled, FRAME_WIDTH * 3 // 2, FRAME_HEIGHT * 3 // 2)

        limit = address_space_in_use(viewer.pid) + HEADROOM_BYTES
        resource.prlimit(viewer.pid, resource.RLIMIT_AS, (limit, limit))
        session.focus_slider(original)
        session.key(original, "End")

        status, stderr = xs.finish(viewer, timeout=60)
        print("standard error:", stderr, end="")
        xs.check(status == 1, f"status {status}, standard error {stderr!r}")
        lines = stderr.splitlines()
        xs.check(len(lines) == 1 and lines[0].startswith("bresenham-viewer: "),
                 f"standard error {stderr!r}")
        session.wait_for_no_windows("after the error")


xs.main(test)
