"""Numbers and arrays of any shape made ready for the grid API, and the
checks of the keywords every call takes.

The API takes n points as pointers with byte strides.  An array that numpy
could view as 1-D without a copy goes in as it is, strides and all, broadcast
(stride 0) inputs included; any other input is copied into a contiguous
array first.  float64 goes in unchanged; other real types are converted.
"""
from __future__ import annotations

from typing import List, Optional, Tuple

import numpy as np
from numpy.typing import ArrayLike

from . import _native

_ITEM = np.dtype(np.float64).itemsize

# The grid library takes a C int.
MAX_THREADS = _native.MAX_THREADS


def as_float64(value: ArrayLike, name: str) -> np.ndarray:
    """value as float64: real numbers only, a missing value (None, pd.NA,
    NaN) as NaN; booleans, strings and anything else raise TypeError."""
    dtype = getattr(value, "dtype", None)
    if not isinstance(value, np.ndarray) and hasattr(value, "to_numpy") and dtype is not None:
        # A pandas Series, Index or array, nullable ones too: NA becomes NaN.
        # One of numpy's types comes out as a view.
        if isinstance(dtype, np.dtype):
            value = value.to_numpy()
        elif dtype.kind in "fiu":
            return value.to_numpy(dtype=np.float64, na_value=np.nan)
        else:
            value = value.to_numpy(dtype=object)
    # A masked array's data; its mask is taken apart (see Points).
    a = np.asarray(np.ma.getdata(value))
    if a.dtype.kind == "O":
        a = _objects(a, name)
    if a.dtype.kind not in "fiu":
        raise TypeError(f"{name} must hold real numbers, not {_kind_name(a.dtype)}")
    if a.dtype != np.float64:
        a = a.astype(np.float64)
    return a


def _kind_name(dtype: np.dtype) -> str:
    return {"b": "booleans", "U": "strings", "S": "bytes"}.get(dtype.kind, str(dtype))


def _missing(v: object) -> bool:
    # None, pandas' NA (found by its type, pandas need not be imported), NaN.
    return v is None or type(v).__name__ == "NAType" or (isinstance(v, float) and v != v)


def _objects(a: np.ndarray, name: str) -> np.ndarray:
    """An array of Python objects as float64, a missing value as NaN."""
    out = np.empty(a.shape, np.float64)
    flat = out.reshape(-1)
    for i, v in enumerate(a.reshape(-1)):
        if _missing(v):
            flat[i] = np.nan
        elif isinstance(v, (bool, np.bool_)) or not isinstance(v, (int, float, np.integer, np.floating)):
            raise TypeError(f"{name} must hold real numbers or missing values, not {v!r}")
        else:
            flat[i] = float(v)
    return out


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


class Points:
    """The x and y of one call: float64 arrays of their broadcast shape,
    whether both were numbers, and the mask of masked inputs (None when
    nothing is masked).  Masked points go in as NaN, so they pass through
    and are neither counted nor marked."""

    def __init__(self, x: ArrayLike, y: ArrayLike) -> None:
        self.scalar = _is_number(x) and _is_number(y)
        xa = as_float64(x, "x")
        ya = as_float64(y, "y")
        try:
            bx, by = np.broadcast_arrays(xa, ya)
        except ValueError:
            raise ValueError(
                f"x and y do not broadcast together: shapes {xa.shape} and {ya.shape}"
            ) from None
        self.mask = _mask(x, y, bx.shape)
        if self.mask is not None:
            bx = np.where(self.mask, np.nan, bx)
            by = np.where(self.mask, np.nan, by)
        self.x, self.y = bx, by
        self.shape: Tuple[int, ...] = bx.shape
        self._kept: List[np.ndarray] = []

    def addresses(self) -> Tuple[Tuple[int, int], Tuple[int, int]]:
        """(address, byte stride) of x and of y; the arrays stay alive with
        this object."""
        x_ptr, x_stride, kx = strided(self.x)
        y_ptr, y_stride, ky = strided(self.y)
        self._kept = [kx, ky]
        return (x_ptr, x_stride), (y_ptr, y_stride)

    def inputs(self) -> Tuple[np.ndarray, np.ndarray]:
        """The arrays the library reads (after addresses())."""
        return self._kept[0], self._kept[1]


def _is_number(v: ArrayLike) -> bool:
    # Numbers give numbers back; arrays, 0-d ones too, give arrays.
    return not isinstance(v, np.ndarray) and np.ndim(v) == 0


def _mask(x: object, y: object, shape: Tuple[int, ...]) -> Optional[np.ndarray]:
    found = [np.broadcast_to(np.ma.getmaskarray(v), shape)
             for v in (x, y) if isinstance(v, np.ma.MaskedArray)]
    if not found:
        return None
    mask = np.logical_or.reduce(found)
    return mask if mask.any() else None


def outputs(out_x: object, out_y: object, shape: Tuple[int, ...],
            inputs: Tuple[np.ndarray, np.ndarray]) -> Tuple[int, int, int, int]:
    """(address, stride) of each of a caller's output arrays, checked: float64
    of the broadcast shape, writeable, walked with one stride, and overlapping
    an input only by being that very input."""
    found = []
    for name, a in (("out x", out_x), ("out y", out_y)):
        if (not isinstance(a, np.ndarray) or isinstance(a, np.ma.MaskedArray)
                or a.dtype != np.float64 or a.shape != shape):
            raise ValueError(f"{name} must be a plain float64 array of shape {shape}")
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


def check_threads(threads: object) -> int:
    """threads as the library's count: an int from 0 (every processor) to
    2**31 - 1; a bool, a float or anything else is refused."""
    if isinstance(threads, (bool, np.bool_)) or not isinstance(threads, (int, np.integer)):
        raise TypeError(f"threads must be an int (0 for every processor), not {threads!r}")
    count = int(threads)
    if not 0 <= count <= MAX_THREADS:
        raise ValueError(f"threads must be from 0 (every processor) to {MAX_THREADS}, not {count}")
    return count


def check_flag(value: object, name: str) -> bool:
    """A keyword that is True or False: only a bool (numpy's too) is taken."""
    if not isinstance(value, (bool, np.bool_)):
        raise TypeError(f"{name} must be True or False, not {value!r}")
    return bool(value)
