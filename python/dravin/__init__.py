"""Dravin for Python: convert points between GPS degrees and the Mas system
on numpy arrays, pandas and Dask tables, and draw what a grid does.

>>> import dravin
>>> grid = dravin.Grid("data/demo.grid")
>>> mx, my = grid.to_mas([11.3, 12.1], [51.2, 52.0])    # x = longitude first
>>> gx, gy = grid.to_gps(mx, my, exact=True)
>>> print(gx, gy)
[11.3 12.1] [51.2 52. ]

The modules dravin.pandas, dravin.dask and dravin.plot are imported on use.
dravin.import_grid is there when the importer's library is (it is built with the package).
"""
from .exceptions import (ConvergenceWarning, DravinError, GridChangedError, GridClosedError,
                         GridError, GridFileError, GridImportError, NotAGridError, OutsideError)
from .grid import Bounds, Grid

__all__ = [
    "Bounds", "ConvergenceWarning", "DravinError", "Grid", "GridChangedError", "GridClosedError",
    "GridError", "GridFileError", "GridImportError", "NotAGridError", "OutsideError",
]
__version__ = "1.0.0"


def __getattr__(name: str):
    # import_grid only where the importer's library can be loaded.
    if name == "import_grid":
        from . import importer

        if importer.available():
            return getattr(importer, name)
        raise AttributeError(f"this build of dravin has no importer ({name})")
    raise AttributeError(f"module 'dravin' has no attribute {name!r}")
