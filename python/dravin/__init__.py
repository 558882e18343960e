"""Dravin for Python: convert points between GPS degrees and the Mas system
on numpy arrays, pandas and Dask tables, and draw what a grid does.

>>> import dravin
>>> grid = dravin.Grid("data/demo.grid")
>>> mx, my = grid.to_mas([11.3, 12.1], [51.2, 52.0])    # x = longitude first
>>> gx, gy = grid.to_gps(mx, my, exact=True)
>>> print(gx, gy)
[11.3 12.1] [51.2 52. ]

The modules dravin.pandas, dravin.dask and dravin.plot are imported on use,
and so is dravin.import_grid.
"""
import os
import sys

if sys.platform == "win32":
    # The libraries the compiled module links to lie beside it.
    os.add_dll_directory(os.path.join(os.path.dirname(__file__), "_lib"))

from .exceptions import (ConvergenceWarning, DravinError, GridChangedError, GridClosedError,  # noqa: E402
                         GridError, GridFileError, GridImportError, NotAGridError, OutsideError)
from .grid import Bounds, Grid  # noqa: E402

__all__ = [
    "Bounds", "ConvergenceWarning", "DravinError", "Grid", "GridChangedError", "GridClosedError",
    "GridError", "GridFileError", "GridImportError", "NotAGridError", "OutsideError",
]
__version__ = "1.0.0"


def __getattr__(name: str):
    if name == "import_grid":
        from .importer import import_grid
        return import_grid
    raise AttributeError(f"module 'dravin' has no attribute {name!r}")
