# SPDX-License-Identifier: MIT
"""Hostile sources under a real X server: each run ends by itself, with status 0 after playing
what it could decode or with status 255 and exactly the refusal line; never a signal, never a
hang, and no window is left behind."""

import os
import random
import shutil
import socket
import stat

import x_session as xs

PLAYS, REFUSED, EITHER = (0,), (xs.REFUSAL_STATUS,), (0, xs.REFUSAL_STATUS)
DROP_TO_NOBODY = ("setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups")
CLIP_OPTIONS = ("--width", "64", "--height", "48", "--frames", "40")


def make_containers(session, tools):
    """Small clips in several containers and codecs, each to be cut short."""
    source = "testsrc=size=64x48:rate=25:duration=1.6"
    return {
        "avi-ffv1": xs.make_clip(session, tools, "ffv1.avi", *CLIP_OPTIONS),
        "avi-mjpg": xs.make_clip(session, tools, "mjpg.avi", *CLIP_OPTIONS, "--codec", "MJPG"),
        "mkv-ffv1": xs.make_ffmpeg_clip(session, "ffv1.mkv", source, "-c:v", "ffv1"),
        # FFmpeg's mp4 puts the index at the end, so a cut one usually cannot be opened;
        # faststart moves it to the front, so a cut one opens and ends early.
        "mp4-h264": xs.make_ffmpeg_clip(session, "h264.mp4", source, "-c:v", "libx264",
                                        "-pix_fmt", "yuv420p"),
        "mp4-h264-faststart": xs.make_ffmpeg_clip(session, "h264-faststart.mp4", source,
                                                  "-c:v", "libx264", "-pix_fmt", "yuv420p",
                                                  "-movflags", "+faststart"),
        "webm-vp9": xs.make_ffmpeg_clip(session, "vp9.webm", source, "-c:v", "libvpx-vp9",
                                        "-deadline", "realtime"),
    }


def cut_copies(session, containers):
    """Each clip cut inside its header, at a third, at two thirds and one byte short."""
    cases = []
    for name, clip in containers.items():
        with open(clip, "rb") as original:
            data = original.read()
        extension = os.path.splitext(clip)[1]
        for cut in (64, len(data) // 3, 2 * len(data) // 3, len(data) - 1):
            path = session.path(f"cut-{name}-{cut}{extension}")
            with open(path, "wb") as short:
                short.write(data[:cut])
            cases.append((f"{name} cut at {cut} of {len(data)} bytes", [path], EITHER))
    return cases


def write_file(path, data):
    with open(path, "wb") as out:
        out.write(data)
    return path


def odd_files(session, tools):
    """Files that are not videos, or not there, or not readable."""
    noise = random.Random(5)
    cases = [
        ("missing file", [session.path("missing.avi")], REFUSED),
        ("empty file", [write_file(session.path("empty.avi"), b"")], REFUSED),
        ("directory", [session.scratch.name], REFUSED),
        ("text file", [write_file(session.path("notes.txt"), b"not a video\n" * 200)], EITHER),
    ]
    for extension in ("avi", "mp4", "mkv", "webm", "mov"):
        path = write_file(session.path(f"noise.{extension}"), noise.randbytes(64 * 1024))
        cases.append((f"random bytes as .{extension}", [path], EITHER))
    still = xs.make_ffmpeg_clip(session, "still.png", "testsrc=size=64x48", "-frames:v", "1")
    cases.append(("still image", [still], EITHER))

    broken = session.path("broken-link.avi")
    os.symlink(session.path("nowhere.avi"), broken)
    cases.append(("broken symlink", [broken], REFUSED))

    # A playable clip, so only the missing permission can stop it.
    unreadable = xs.make_clip(session, tools, "unreadable.avi", *CLIP_OPTIONS)
    os.chmod(unreadable, 0)
    cases.append(("unreadable file (as nobody)", [unreadable], REFUSED, DROP_TO_NOBODY))

    cases.append(("name longer than NAME_MAX", [session.path("n" * 300 + ".avi")], REFUSED))
    cases.append(("path longer than PATH_MAX", ["/".join(["d" * 200] * 25) + ".avi"], REFUSED))
    with socket.socket() as probe:  # a port that was just free, so nothing listens on it
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    cases.append(("URL to a closed loopback port", [f"http://127.0.0.1:{port}/clip.avi"],
                  REFUSED))
    return cases


def awkward_names(session, tools):
    """Playable clips under names a careless program mangles; the leading dash one is passed
    relative, as a user would type it."""
    clip = xs.make_clip(session, tools, "plain.avi", *CLIP_OPTIONS)
    cases = []
    for label, name in (("spaces", "a clip  with spaces.avi"),
                        ("non-ASCII", "клип-größe-映像.avi"),
                        ("leading dash", "-clip.avi")):
        shutil.copy(clip, session.path(name))
        cases.append((f"name with {label}", [name if name.startswith("-") else
                                             session.path(name)], PLAYS))
    return cases


def test(tools):
    with xs.XSession() as session:
        # nobody must reach the viewer and the files: a copy of the viewer in the scratch
        # directory, which is opened up for the purpose.
        os.chmod(session.scratch.name, 0o755)
        viewer = session.path("bresenham-viewer")
        shutil.copy(tools.viewer, viewer)
        os.chmod(viewer, stat.S_IRWXU | stat.S_IRGRP | stat.S_IXGRP | stat.S_IROTH | stat.S_IXOTH)

        cases = (cut_copies(session, make_containers(session, tools)) + odd_files(session, tools)
                 + awkward_names(session, tools))
        outcomes = {}
        for name, arguments, allowed, *run_as in cases:
            process = session.start_viewer(viewer, *arguments, cwd=session.scratch.name,
                                           run_as=run_as[0] if run_as else ())
            try:
                status, stderr = xs.finish(process, timeout=60)
            except xs.Failure as failure:
                raise xs.Failure(f"{name}: {failure}")
            xs.check_ended_cleanly(name, status, stderr, allowed)
            session.wait_for_no_windows(name)
            outcomes[name] = status
        for name, status in outcomes.items():
            print(f"{status:3}  {name}")


xs.main(test)
