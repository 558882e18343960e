"""Dravin for Python: convert points between GPS degrees and the Mas system
on numpy arrays, pandas and Dask tables, and draw what a grid does.

>>> import dravin
>>> grid = dravin.Grid("data/demo.grid")
>>> mx, my = grid.to_mas(x, y)          # x = longitude first
>>> gx, gy = grid.to_gps(mx, my, exact=True)

The modules dravin.pandas, dravin.dask and dravin.plot are imported on use.
dravin.import_grid is there when the package's tool has the importer.
"""
from .grid import AcceptedRange, Bounds, ConvergenceWarning, Grid, GridError

__all__ = ["AcceptedRange", "Bounds", "ConvergenceWarning", "Grid", "GridError"]
__version__ = "1.0.0"


def __getattr__(name: str):
    # import_grid only where the tool built into the package has it.
    if name in ("import_grid", "GridImportError"):
        from . import importer

        if importer.available():
            return getattr(importer, name)
        raise AttributeError(f"this build of dravin has no importer ({name})")
    raise AttributeError(f"module 'dravin' has no attribute {name!r}")
