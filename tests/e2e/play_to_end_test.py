# SPDX-License-Identifier: MIT
"""A clip plays to its end: both windows appear, then the run ends by itself, silently, with 0.
It runs without XDG_RUNTIME_DIR, as under sudo, where Qt would otherwise warn on every start."""

import x_session as xs


def test(tools):
    with xs.XSession() as session:
        clip = xs.make_clip(session, tools, "clip.avi", "--width", "320", "--height", "240",
                            "--frames", "40")
        # Qt falls back to a runtime directory of its own under TMPDIR: keep it in the scratch.
        viewer = session.start_viewer(tools.viewer, clip, env_changes={
            "XDG_RUNTIME_DIR": None, "TMPDIR": session.scratch.name})
        original, scaled = session.wait_for_windows()
        session.wait_for_size(scaled, 480, 360)
        xs.wait_until(lambda: session.geometry(original)[2] == 320, 10, "",
                      lambda: f"Original is {session.geometry(original)[2]} wide, not the "
                              "frame's 320")
        status, stderr = xs.finish(viewer)
        xs.check(status == 0, f"status {status}")
        xs.check(stderr == "", f"standard error: {stderr!r}")


xs.main(test)
