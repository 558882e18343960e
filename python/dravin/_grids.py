"""A grid given as a dravin.Grid or as a path."""
from __future__ import annotations

import os
from typing import Union

from .grid import Grid

GridLike = Union[Grid, str, "os.PathLike[str]"]


def as_grid(grid: GridLike) -> Grid:
    return grid if isinstance(grid, Grid) else Grid(grid)
