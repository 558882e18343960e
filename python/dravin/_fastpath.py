"""The conversions' native path: the extension module dravin._native, bound
to the library that dravin._library loaded.

``native`` is None where the extension was not built or DRAVIN_NO_NATIVE is
set; dravin.grid then converts every call through ctypes, as it does for
the inputs the extension leaves to it.
"""
from __future__ import annotations

import ctypes
import os
from typing import Any, Optional

import numpy as np

from ._library import lib


def _bind() -> Optional[Any]:
    if os.environ.get("DRAVIN_NO_NATIVE"):
        return None
    try:
        from . import _native
    except ImportError:
        return None

    def address(fn: Any) -> int:
        return ctypes.cast(fn, ctypes.c_void_p).value or 0

    # The conversion that keeps to the defined area, as dravin.grid's.
    _native.bind(address(lib.dravin_grid_convert), np)
    return _native


native = _bind()
