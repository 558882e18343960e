"""Numbers and arrays of any shape made ready for the grid API.

The API takes n points as pointers with byte strides.  An array that numpy
could view as 1-D without a copy goes in as it is, strides and all, broadcast
(stride 0) inputs included; any other input is copied into a contiguous
array first.  float64 goes in unchanged; other real types are converted.
"""
from __future__ import annotations

from typing import Any, Optional, Tuple

import numpy as np

_ITEM = np.dtype(np.float64).itemsize


def as_float64(value: Any, name: str) -> np.ndarray:
    a = np.asarray(value)
    if a.dtype.kind not in "fiub":
        raise TypeError(f"{name} must hold real numbers, not {a.dtype}")
    if a.dtype != np.float64:
        a = a.astype(np.float64)
    return a


def flat_stride(a: np.ndarray) -> Optional[int]:
    """The one byte stride that walks a in C order, or None if there is none."""
    dims = [(n, s) for n, s in zip(a.shape, a.strides) if n != 1]
    if not dims:
        return _ITEM
    for (_, outer), (n, inner) in zip(dims, dims[1:]):
        if outer != inner * n:
            return None
    return dims[-1][1]


def strided(a: np.ndarray) -> Tuple[int, int, np.ndarray]:
    """(address, byte stride, array to keep alive) for the points of a."""
    stride = flat_stride(a)
    if stride is None:
        a = np.ascontiguousarray(a)
        stride = _ITEM
    return a.ctypes.data, stride, a


def outputs(out_x: Any, out_y: Any, shape: Tuple[int, ...],
            inputs: Tuple[np.ndarray, np.ndarray]) -> Tuple[int, int, int, int]:
    """(address, stride) of each of a caller's output arrays, checked: float64
    of the broadcast shape, writeable, walked with one stride, and overlapping
    an input only by being that very input."""
    found = []
    for name, a in (("out x", out_x), ("out y", out_y)):
        if not isinstance(a, np.ndarray) or a.dtype != np.float64 or a.shape != shape:
            raise ValueError(f"{name} must be a float64 array of shape {shape}")
        if not a.flags.writeable:
            raise ValueError(f"{name} is read-only")
        stride = flat_stride(a)
        if stride is None or (stride == 0 and a.size > 1):
            raise ValueError(f"{name} must be an array numpy can view as 1-D without a copy")
        for i in inputs:
            same = i.ctypes.data == a.ctypes.data and flat_stride(i) == stride
            if not same and np.shares_memory(a, i):
                raise ValueError(f"{name} overlaps an input other than by being it")
        found += [a.ctypes.data, stride]
    if np.shares_memory(out_x, out_y):
        raise ValueError("out x and out y overlap")
    return found[0], found[1], found[2], found[3]


def broadcast_pair(x: Any, y: Any) -> Tuple[np.ndarray, np.ndarray, bool]:
    """x and y as float64 arrays of their broadcast shape, and whether both
    were scalars."""
    scalar = np.ndim(x) == 0 and np.ndim(y) == 0
    xa = as_float64(x, "x")
    ya = as_float64(y, "y")
    try:
        bx, by = np.broadcast_arrays(xa, ya)
    except ValueError:
        raise ValueError(
            f"x and y do not broadcast together: shapes {xa.shape} and {ya.shape}"
        ) from None
    return bx, by, scalar


def check_threads(threads: Any) -> int:
    try:
        count = int(threads)
    except (TypeError, ValueError):
        raise TypeError(f"threads must be a whole number, not {threads!r}") from None
    if count != threads or count < 0:
        raise ValueError(f"threads must be 0 (every processor) or more, not {threads!r}")
    return count
