# SPDX-License-Identifier: MIT
"""Without a display the viewer opens the source, then says in one line that it needs one and
ends with status 1, instead of Qt's abort: with DISPLAY unset, and with DISPLAY naming a display
where no server listens."""

import os
import subprocess
import tempfile

import x_session as xs

MESSAGE = ("bresenham-viewer: no X display: DISPLAY must name a running X server that lets this "
           "user in\n")


def unused_display():
    """A display number with no server: neither its socket file nor its abstract socket exists.
    Above the range XSession draws from, so no parallel test starts one there meanwhile."""
    with open("/proc/net/unix") as sockets:
        listening = sockets.read()
    for number in range(60001, 65000):
        socket_name = f"/tmp/.X11-unix/X{number}"
        if not os.path.exists(socket_name) and "@" + socket_name not in listening:
            return f":{number}"
    raise xs.Failure("no free display number")


def test(tools):
    with tempfile.TemporaryDirectory(prefix="viewer-e2e-") as scratch:
        clip = os.path.join(scratch, "clip.avi")
        subprocess.run([tools.pattern, "--frames", "20", clip], check=True)
        base = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        for name, display in (("DISPLAY unset", None), ("no server", unused_display())):
            env = dict(base, **({"DISPLAY": display} if display else {}))
            try:
                result = subprocess.run([tools.viewer, clip], env=env, capture_output=True,
                                        text=True, timeout=30)
            except subprocess.TimeoutExpired:
                raise xs.Failure(f"{name}: the viewer did not end within 30 s")
            xs.check(result.returncode == 1 and result.stderr == MESSAGE and result.stdout == "",
                     f"{name}: status {result.returncode}, standard error {result.stderr!r}, "
                     f"standard output {result.stdout!r}")


xs.main(test)
