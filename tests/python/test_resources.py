# SPDX-License-Identifier: MIT
"""What a long-running Python program relies on: no reference or memory kept per call, no thread
started per call, calls from several Python threads at once, the GIL free while the library
works, a forked child that scales too, the stub in step, the project's version."""

import ast
import inspect
import os
import pathlib
import sys
import threading
import tracemalloc

import numpy as np
import pytest

import bresenham_scaling as bs
from conftest import UNDER_SANITIZERS, random_image, reference

CALLS = 10_000
# Calls on threads (each waking the pool's) are counted fewer times.
THREAD_CALLS = 1_000


def refused(call):
    def attempt():
        try:
            call()
        except ValueError:
            return
        raise AssertionError("not refused")
    return attempt


def test_references_and_memory_stay_flat_over_many_calls(rng):
    image = random_image(rng, (12, 10, 3))[::-1, 1:]
    out = np.empty((5, 7, 3), np.uint8)
    large_out = np.empty((600, 700, 3), np.uint8)
    scaler = bs.Scaler((9, 12), (7, 5), 3)
    size = (7, 5)
    calls = [
        (CALLS, lambda: bs.scale(image, size)),
        (CALLS, lambda: bs.scale(image, size, out=out)),
        (CALLS, lambda: bs.scale(image[:, ::-1], size, out=out)),
        (THREAD_CALLS, lambda: bs.scale(image, size, out=out, threads=2)),
        # Targets large enough for bands on the pool's threads (small ones are left to one).
        (THREAD_CALLS, lambda: bs.scale(image, (700, 600), out=large_out, threads=2)),
        (THREAD_CALLS, lambda: bs.Scaler((9, 12), (700, 600), 3)(image, threads=3)),
        (CALLS, lambda: scaler(image, out=out)),
        (CALLS, lambda: scaler(image)),
        (CALLS, lambda: bs.Scaler((9, 12), size, 3)(image)),
        (THREAD_CALLS, lambda: bs.Scaler((9, 12), size, 3)(image, threads=3)),
        (CALLS, refused(lambda: bs.scale(image, size, out=out, threads=0))),
        (CALLS, refused(lambda: scaler(out))),
    ]
    for index, (count, call) in enumerate(calls):
        counts = (sys.getrefcount(image), sys.getrefcount(out), sys.getrefcount(scaler))
        tracemalloc.start()
        try:
            # A first round, traced, turns over whatever caches the interpreter and numpy keep
            # (in the sanitizer build, with every object from malloc, one of 2048 entries or so
            # turns over only after thousands of calls). Such a cache can still fill once in a
            # later round, while a block kept per call grows every round: the least of two
            # rounds' growth must stay under the bound.
            for _ in range(count):
                call()
            grown = None
            for _ in range(2):
                before = tracemalloc.get_traced_memory()[0]
                for _ in range(count):
                    call()
                round_growth = tracemalloc.get_traced_memory()[0] - before
                grown = round_growth if grown is None else min(grown, round_growth)
        finally:
            tracemalloc.stop()
        assert grown < 16 * 1024, f"call {index}: {grown} bytes kept"
        assert (sys.getrefcount(image), sys.getrefcount(out), sys.getrefcount(scaler)) == counts, \
            f"call {index}"


def resident_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * 4096


@pytest.mark.skipif(UNDER_SANITIZERS, reason="AddressSanitizer holds freed memory back in its "
                    "quarantine, so the resident size shows no leak there")
def test_plans_are_given_back():
    # Plans live outside Python's heap: tracemalloc cannot see them, the resident size can.
    # Each of these takes several bytes per target sample, some 300 KiB.
    image = np.zeros((2, 2, 4), np.uint8)
    calls = [lambda: bs.scale(image, (16384, 16), threads=2),  # 1 MiB: two threads, a plan
             lambda: bs.Scaler((2, 2), (16384, 2), 4)]
    for call in calls:
        for _ in range(100):
            call()
        before = resident_bytes()
        for _ in range(1000):
            call()
        assert resident_bytes() - before < 64 * 2**20


def test_calls_on_threads_start_no_thread(rng):
    # A thread of the test's own lists the process's threads while the calls run (each lets go
    # of the GIL): a thread started and ended within a call shows up there as a new one.
    image = random_image(rng, (480, 640, 3))
    size = (1280, 960)  # 3.7 MB, which the calls cut into bands for the pool's threads
    expected = bs.scale(image, size)
    scaler = bs.Scaler((640, 480), size, 3)
    out = np.empty_like(expected)
    frames = np.broadcast_to(image, (6,) + image.shape)
    frames_out = np.empty((6,) + expected.shape, np.uint8)
    seen = set()
    calling = threading.Event()
    finished = threading.Event()

    def watch():
        calling.wait()
        while not finished.is_set():
            seen.update(os.listdir("/proc/self/task"))

    watcher = threading.Thread(target=watch)
    watcher.start()
    try:
        bs.scale(image, size, out=out, threads=4)  # the pool is made by the first call using it
        before = set(os.listdir("/proc/self/task"))
        calling.set()
        for threads in (2, 4, 10**9):
            for _ in range(100):
                bs.scale(image, size, out=out, threads=threads)
                scaler(image, out=out, threads=threads)
            for _ in range(10):
                scaler(frames, out=frames_out, threads=threads)  # the frames on the pool
    finally:
        calling.set()
        finished.set()
        watcher.join()
    # Only new threads count: one of an earlier test may still be on its way out in before.
    assert seen - before == set()
    np.testing.assert_array_equal(out, expected)
    np.testing.assert_array_equal(frames_out, np.broadcast_to(expected, frames_out.shape))


def test_a_forked_child_scales_on_threads(rng):
    # The child holds none of the pool's threads that the parent made before the fork.
    image = random_image(rng, (480, 640, 3))
    size = (1280, 960)
    expected = bs.scale(image, size)
    bs.scale(image, size, threads=4)
    child = os.fork()
    if child == 0:
        code = 1
        try:
            scaler = bs.Scaler((640, 480), size, 3)
            if all(np.array_equal(call(), expected) for call in (
                    lambda: bs.scale(image, size, threads=4),
                    lambda: scaler(image, threads=3))):
                code = 0
        finally:
            os._exit(code)
    _, status = os.waitpid(child, 0)
    assert os.waitstatus_to_exitcode(status) == 0


def test_calls_from_python_threads_at_once_give_each_its_own_bytes(rng):
    images = [random_image(rng, (40 + i, 30 + 2 * i, 1 + i % 4))[::-1] for i in range(8)]
    size = (53, 41)
    expected = [reference(image, size) for image in images]
    scalers = [bs.Scaler((30 + 2 * i, 40 + i), size, 1 + i % 4) for i in range(8)]
    failures = []
    start = threading.Barrier(8)

    def work(index):
        start.wait()
        out = np.empty_like(expected[index])
        for turn in range(100):
            if turn % 2:
                result = scalers[index](images[index], out=out, threads=1 + turn % 3)
            else:
                result = bs.scale(images[index], size)
            if not np.array_equal(result, expected[index]):
                failures.append((index, turn))

    threads = [threading.Thread(target=work, args=(i,)) for i in range(8)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert failures == []


@pytest.mark.parametrize("call", [
    lambda image: bs.scale(image, (5760, 3240)),
    lambda image: bs.Scaler((1920, 1080), (5760, 3240), 3)(image, threads=2),
])
def test_other_python_threads_run_while_the_library_scales(call):
    # With a switch interval far longer than the call, a thread that wakes during it can run
    # only if the call has let go of the GIL; if not, it runs once the call is over.
    image = np.zeros((1080, 1920, 3), np.uint8)
    in_call = [False]
    seen = []
    go = threading.Event()

    def watcher():
        go.wait()
        seen.append(in_call[0])

    interval = sys.getswitchinterval()
    sys.setswitchinterval(30)
    try:
        thread = threading.Thread(target=watcher)
        thread.start()
        in_call[0] = True
        go.set()
        call(image)
        in_call[0] = False
        thread.join()
    finally:
        sys.setswitchinterval(interval)
    assert seen == [True]


STUB = pathlib.Path(bs.__file__).with_name("bresenham_scaling-stubs") / "__init__.pyi"


def stub_entries():
    """The stub's public names (its private type aliases left out), with their nodes."""
    tree = ast.parse(STUB.read_text())
    entries = {}
    for node in tree.body:
        if isinstance(node, ast.FunctionDef):
            entries[node.name] = node
        elif isinstance(node, ast.ClassDef):
            entries[node.name] = node
            for member in node.body:
                if isinstance(member, ast.FunctionDef):
                    entries[f"{node.name}.{member.name}"] = member
        elif isinstance(node, ast.AnnAssign) and (node.target.id.startswith("__")
                                                   or not node.target.id.startswith("_")):
            entries[node.target.id] = node
    return entries


def parameters_of(function):
    arguments = function.args
    return ([a.arg for a in arguments.posonlyargs + arguments.args],
            [a.arg for a in arguments.kwonlyargs])


def test_the_stub_package_beside_the_module_names_what_the_module_has():
    stub = stub_entries()
    public = {name for name in dir(bs) if not name.startswith("_")}
    public |= {f"Scaler.{name}" for name in dir(bs.Scaler) if not name.startswith("_")}
    public |= {"Scaler.__init__", "Scaler.__call__"}
    assert set(stub) - {"__version__"} == public
    for name in ("scale", "Scaler.__init__", "Scaler.__call__"):
        owner, _, member = name.rpartition(".")
        signature = inspect.signature(getattr(bs.Scaler, member) if owner else getattr(bs, name))
        kinds = inspect.Parameter
        positional = [p.name for p in signature.parameters.values()
                      if p.kind == kinds.POSITIONAL_OR_KEYWORD]
        keyword = [p.name for p in signature.parameters.values() if p.kind == kinds.KEYWORD_ONLY]
        assert parameters_of(stub[name]) == (positional, keyword), name


def test_the_version_is_the_projects():
    # The build hands the test the project's version (CMake's project()).
    assert "__version__" in stub_entries()
    assert bs.__version__ == os.environ["BRESENHAM_VERSION"]
