"""A clip plays to its end: both windows appear, then the run ends by itself, silently, with 0."""

import x_session as xs


def test(tools):
    with xs.XSession() as session:
        clip = xs.make_clip(session, tools, "clip.avi", "--width", "320", "--height", "240",
                            "--frames", "40")
        viewer = session.start_viewer(tools.viewer, clip)
        original = session.wait_for_window("Original")
        scaled = session.wait_for_window("Bresenham")
        session.wait_for_size(scaled, 480, 360)
        left, _, width, _ = session.geometry(original)
        xs.check(width == 320, f"Original is {width} wide, not the frame's 320")
        xs.check(session.geometry(scaled)[0] >= left + width, "Bresenham overlaps Original")
        status, stderr = xs.finish(viewer)
        xs.check(status == 0, f"status {status}")
        xs.check(stderr == "", f"standard error: {stderr!r}")


xs.main(test)
