# SPDX-License-Identifier: MIT
"""A program using the module as its users write one, for the type checkers (test_typing.py)
to check against the stub package with no error, and for the test to run: every kind of size
the module takes, out=, threads, stacks, a Scaler and its pickle."""

import pickle
from typing import Tuple

import numpy as np
import numpy.typing as npt

import bresenham_scaling as bs


def main() -> None:
    frame: npt.NDArray[np.uint8] = np.zeros((48, 64, 3), np.uint8)
    results = [bs.scale(frame, (32, 24)), bs.scale(frame, [32, 24]),
               bs.scale(frame, np.array([32, 24])), bs.scale(frame, (np.int64(32), 24))]
    out = np.empty((24, 32, 3), np.uint8)
    same = bs.scale(frame[::-1], (32, 24), out=out, threads=2)
    frames = np.zeros((4, 48, 64), np.uint8)
    stacked = bs.scale(frames, (32, 24), stack=True, threads=4)
    scaler = bs.Scaler((64, 48), (32, 24), 3)
    copy: bs.Scaler = pickle.loads(pickle.dumps(scaler))
    scaled = copy(frame, threads=np.int32(2))
    target: Tuple[int, int] = scaler.target_size
    channels: int = scaler.channels
    version: str = bs.__version__
    largest: int = bs.MAX_SIZE
    assert all(result.shape == (24, 32, 3) for result in results + [same, scaled])
    assert stacked.shape == (4, 24, 32) and target == (32, 24) and channels == 3
    assert version and largest == 2**31 - 1
    # uint16 in, uint16 out, through scale and a Scaler alike.
    deep: npt.NDArray[np.uint16] = np.zeros((48, 64), np.uint16)
    deep_out = np.empty((24, 32), np.uint16)
    scaled16: npt.NDArray[np.uint16] = bs.scale(deep, (32, 24), out=deep_out)
    called16: npt.NDArray[np.uint16] = scaler(np.zeros((48, 64, 3), np.uint16))
    assert scaled16.dtype == np.uint16 and called16.shape == (24, 32, 3)


if __name__ == "__main__":
    main()
    print("ran")
