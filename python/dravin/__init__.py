"""Dravin for Python: convert points between GPS degrees and the Mas system
on numpy arrays, pandas and Dask tables, and draw what a grid does.

>>> import dravin
>>> grid = dravin.Grid("data/demo.grid")
>>> mx, my = grid.to_mas(x, y)          # x = longitude first
>>> gx, gy = grid.to_gps(mx, my, exact=True)

The modules dravin.pandas, dravin.dask and dravin.plot are imported on use.
"""
from .grid import AcceptedRange, Bounds, ConvergenceWarning, Grid, GridError

__all__ = ["AcceptedRange", "Bounds", "ConvergenceWarning", "Grid", "GridError"]
__version__ = "1.0.0"
