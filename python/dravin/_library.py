"""The grid API's shared library, loaded with ctypes.

ctypes lets go of the GIL for the length of every foreign call, so the
conversions run while other Python threads go on.
"""
from __future__ import annotations

import ctypes
import ctypes.util
import os
import sys
from pathlib import Path

# The codes of dravin_grid.h.
NO_FILE_NAME = 1
CANNOT_OPEN = 2
NOT_REGULAR_FILE = 3
OUT_OF_MEMORY = 12
READ_ERROR = 13
OK = 0
BAD_ARGUMENT = -1
TO_MAS = 0
TO_GPS = 1
TO_GPS_EXACT = 2
POINT_CONVERTED = 0
POINT_OUTSIDE = 1
POINT_NOT_CONVERGED = 2
EXPORT_NTV2 = 1
EXPORT_GEOTIFF = 2
EXPORT_UNAVAILABLE = -2
EXPORT_CANNOT_WRITE = -3
EXPORT_OUT_OF_MEMORY = -4


class GridInfo(ctypes.Structure):
    _fields_ = [
        ("subdivisions", ctypes.c_int),
        ("record_count", ctypes.c_longlong),
        ("x_min", ctypes.c_int),
        ("x_max", ctypes.c_int),
        ("y_min", ctypes.c_int),
        ("y_max", ctypes.c_int),
        ("x_first", ctypes.c_double),
        ("x_last", ctypes.c_double),
        ("y_first", ctypes.c_double),
        ("y_last", ctypes.c_double),
    ]


class GridArea(ctypes.Structure):
    _fields_ = [
        ("west", ctypes.c_double),
        ("south", ctypes.c_double),
        ("east", ctypes.c_double),
        ("north", ctypes.c_double),
        ("tolerance", ctypes.c_double),
        ("from_source", ctypes.c_int),
        ("wraps_longitude", ctypes.c_int),
        ("gps_is_source_target", ctypes.c_int),
        ("gps_system", ctypes.c_char * 32),
        ("mas_system", ctypes.c_char * 32),
    ]


def library_name(name: str = "DravinGrid", platform: str = sys.platform) -> str:
    """A shared library's file name on a platform, as CMake names it."""
    if platform.startswith("win") or platform == "cygwin":
        return f"{name}.dll"
    if platform == "darwin":
        return f"lib{name}.dylib"
    return f"lib{name}.so"


def library_path(name: str = "DravinGrid", variable: str = "DRAVIN_GRID_LIBRARY") -> str:
    """The library this package loads: the one the environment variable
    names if set (e.g. another build), else the copy built into the package,
    else an installed one the platform's loader finds."""
    override = os.environ.get(variable)
    if override:
        return override
    built = Path(__file__).with_name("_lib") / library_name(name)
    if built.is_file():
        return str(built)
    installed = ctypes.util.find_library(name)
    if installed is None:
        raise FileNotFoundError(
            f"dravin: no {library_name(name)}: neither {built} nor an installed one "
            f"(install the package with pip, or set {variable})"
        )
    return installed


def _load() -> ctypes.CDLL:
    lib = ctypes.CDLL(library_path())
    grid_p = ctypes.c_void_p
    size = ctypes.c_size_t
    diff = ctypes.c_ssize_t  # ptrdiff_t
    ptr = ctypes.c_void_p  # numpy buffers go in as plain addresses
    failure_p = ctypes.POINTER(ctypes.c_int)

    lib.dravin_failure_text.argtypes = [ctypes.c_int]
    lib.dravin_failure_text.restype = ctypes.c_char_p
    lib.dravin_grid_open.argtypes = [ctypes.c_char_p, failure_p]
    lib.dravin_grid_open.restype = grid_p
    lib.dravin_grid_open_memory.argtypes = [ctypes.c_char_p, size, failure_p]
    lib.dravin_grid_open_memory.restype = grid_p
    lib.dravin_grid_close.argtypes = [grid_p]
    lib.dravin_grid_close.restype = None
    lib.dravin_grid_info.argtypes = [grid_p, ctypes.POINTER(GridInfo)]
    lib.dravin_grid_info.restype = None
    conversion = [grid_p, size, ptr, diff, ptr, diff, ptr, diff, ptr, diff]
    for name in ("dravin_grid_to_mas", "dravin_grid_to_gps"):
        fn = getattr(lib, name)
        fn.argtypes = conversion + [ctypes.c_int]
        fn.restype = ctypes.c_int
    lib.dravin_grid_to_gps_exact.argtypes = conversion + [ptr, diff, ctypes.c_int]
    lib.dravin_grid_to_gps_exact.restype = ctypes.c_int
    lib.dravin_grid_area.argtypes = [grid_p, ctypes.POINTER(GridArea), size]
    lib.dravin_grid_area.restype = ctypes.c_int
    # The conversion every call of the package makes: it keeps to the
    # defined area.
    lib.dravin_grid_convert.argtypes = [grid_p, ctypes.c_int, ctypes.c_uint] + conversion[1:] + [
        ptr, diff, ctypes.c_int]
    lib.dravin_grid_convert.restype = ctypes.c_int
    lib.dravin_grid_contains.argtypes = [grid_p, size, ptr, diff, ptr, diff, ptr, diff, ctypes.c_int]
    lib.dravin_grid_contains.restype = ctypes.c_int
    lib.dravin_grid_export.argtypes = [grid_p, ctypes.c_int, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, size]
    lib.dravin_grid_export.restype = ctypes.c_int
    return lib


lib = _load()


def failure_text(code: int) -> str:
    return lib.dravin_failure_text(code).decode("utf-8", "replace")
