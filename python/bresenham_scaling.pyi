"""Exact integer Bresenham-style scaling of uint8 numpy arrays (see help(bresenham_scaling))."""

from typing import Final, Optional, Tuple

import numpy as np
import numpy.typing as npt

# The largest width or height, 2**31 - 1, and the most channels per pixel.
MAX_SIZE: Final[int]
MAX_CHANNELS: Final[int]

def scale(
    image: npt.NDArray[np.uint8],
    size: Tuple[int, int],
    *,
    out: Optional[npt.NDArray[np.uint8]] = None,
    threads: int = 1,
) -> npt.NDArray[np.uint8]:
    """Scales image, (H, W) or (H, W, C) with C 1 to 4, to size = (width, height)."""

class Scaler:
    """A plan for one source size, target size and channel count, made once."""

    def __init__(
        self, source_size: Tuple[int, int], target_size: Tuple[int, int], channels: int
    ) -> None: ...
    def __call__(
        self,
        image: npt.NDArray[np.uint8],
        *,
        out: Optional[npt.NDArray[np.uint8]] = None,
        threads: int = 1,
    ) -> npt.NDArray[np.uint8]: ...
    @property
    def source_size(self) -> Tuple[int, int]: ...
    @property
    def target_size(self) -> Tuple[int, int]: ...
    @property
    def channels(self) -> int: ...
