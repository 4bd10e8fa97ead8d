# SPDX-License-Identifier: MIT
"""The stub package as the type checkers find it beside the module (PEP 561): Debian's mypy, and
pyright where it is on PATH (it is not packaged by Debian; npm has it), accept a program that
uses the module and report misuses of it."""

import os
import pathlib
import shutil
import subprocess
import sys

import pytest

HERE = pathlib.Path(__file__).parent
USE = HERE / "typed_use.py"

# (what is wrong, a line of code, what mypy says of it)
MISUSES = [
    ("size a string", 'bs.scale(IMAGE, "640x480")', 'Argument 2 to "scale" has incompatible type'),
    ("size of floats", "bs.scale(IMAGE, (2.5, 3))", 'Argument 2 to "scale" has incompatible type'),
    ("keyword misspelt", "bs.scale(IMAGE, (2, 3), thread=2)",
     'Unexpected keyword argument "thread" for "scale"'),
    ("out by position", "bs.scale(IMAGE, (2, 3), IMAGE)", 'Too many positional arguments'),
    ("stack not a bool", 'bs.scale(IMAGE, (2, 3), stack="yes")', 'Argument "stack" to "scale"'),
    ("result taken as a list", "listed: list[int] = bs.scale(IMAGE, (2, 3))",
     "Incompatible types in assignment"),
    ("image of float32", "bs.scale(np.zeros((4, 4), np.float32), (2, 3))",
     'Value of type variable "_Sample" of "scale" cannot be'),
    ("out of another dtype", "bs.scale(IMAGE, (2, 3), out=np.zeros((3, 2), np.uint16))",
     'Value of type variable "_Sample" of "scale" cannot be'),
    ("Scaler without channels", "bs.Scaler((2, 2), (3, 3))", 'Missing positional argument'),
    ("target size taken as a string", "text: str = bs.Scaler((2, 2), (3, 3), 1).target_size",
     "Incompatible types in assignment"),
]


def environment():
    # The checkers do not load the module, so the sanitizers' runtime is not preloaded for them;
    # the Python they ask for its path is the one running the tests, with the build's module.
    env = {key: value for key, value in os.environ.items()
           if key not in ("LD_PRELOAD", "PYTHONMALLOC", "ASAN_OPTIONS")}
    # The checkers run in a directory of their own.
    env["PYTHONPATH"] = os.pathsep.join(
        os.path.abspath(entry) for entry in env.get("PYTHONPATH", "").split(os.pathsep) if entry)
    return env


def mypy(tmp_path, *files):
    return subprocess.run(
        [sys.executable, "-m", "mypy", "--strict", "--no-incremental",
         "--cache-dir", str(tmp_path / "cache"), "--python-executable", sys.executable,
         *map(str, files)],
        capture_output=True, text=True, env=environment(), cwd=tmp_path, timeout=300,
        check=False)


def misuse_file(tmp_path):
    lines = ["import numpy as np", "import bresenham_scaling as bs",
             "IMAGE = np.zeros((4, 4), np.uint8)"]
    first = len(lines) + 1
    lines += [code for _, code, _ in MISUSES]
    path = tmp_path / "misuse.py"
    path.write_text("\n".join(lines) + "\n")
    return path, first


def test_mypy_takes_the_stub_package_and_finds_no_error_in_a_program_using_the_module(tmp_path):
    done = mypy(tmp_path, USE)
    assert done.returncode == 0, done.stdout + done.stderr
    assert "Success: no issues found" in done.stdout


def test_mypy_reports_each_misuse_on_its_line(tmp_path):
    path, first = misuse_file(tmp_path)
    done = mypy(tmp_path, path)
    assert done.returncode == 1, done.stdout + done.stderr
    for line, (what, _, message) in enumerate(MISUSES, first):
        said = [text for text in done.stdout.splitlines()
                if text.startswith(f"misuse.py:{line}: error:")]
        assert any(message in text for text in said), f"{what}: {said}"


def test_the_program_runs():
    done = subprocess.run([sys.executable, str(USE)], capture_output=True, text=True,
                          timeout=60, check=False)
    assert done.returncode == 0 and done.stdout == "ran\n", done.stdout + done.stderr


@pytest.mark.skipif(shutil.which("pyright") is None,
                    reason="pyright is not on PATH (npm install pyright; Debian has none)")
def test_pyright_takes_the_stub_package_and_reports_the_misuses(tmp_path):
    path, first = misuse_file(tmp_path)
    done = subprocess.run(
        ["pyright", "--pythonpath", sys.executable, str(USE), str(path)],
        capture_output=True, text=True, env=environment(), cwd=tmp_path, timeout=300,
        check=False)
    errors = [text for text in done.stdout.splitlines() if " - error: " in text]
    assert not [text for text in errors if "typed_use.py" in text], done.stdout
    lines = {int(text.split(":")[1]) for text in errors if "misuse.py" in text}
    assert lines == set(range(first, first + len(MISUSES))), done.stdout
