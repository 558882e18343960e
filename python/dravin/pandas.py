"""Converting the coordinate columns of pandas DataFrames.

>>> import dravin.pandas
>>> out = dravin.pandas.to_mas(df, "data/demo.grid", x="lon", y="lat")
>>> out[["lon_mas", "lat_mas"]]
"""
from __future__ import annotations

from typing import Any

import numpy as np
import pandas as pd

from ._grids import GridLike, as_grid

__all__ = ["to_mas", "to_gps"]


def _columns(df: pd.DataFrame, x: str, y: str) -> Any:
    for name in (x, y):
        if name not in df.columns:
            raise KeyError(f"the frame has no column {name!r}")
    # Columns of float64 come out as views, with their strides.
    return df[x].to_numpy(dtype=np.float64), df[y].to_numpy(dtype=np.float64)


def _added(df: pd.DataFrame, x: str, xs: np.ndarray, y: str, ys: np.ndarray) -> pd.DataFrame:
    # A shallow copy: df's own columns are not copied, and df keeps its own.
    out = df.copy(deep=False)
    out[x] = xs
    out[y] = ys
    return out


def to_mas(
    df: pd.DataFrame,
    grid: GridLike,
    x: str = "x",
    y: str = "y",
    suffix: str = "_mas",
    *,
    threads: int = 1,
) -> pd.DataFrame:
    """The frame with its GPS columns converted to Mas added beside them.

    Parameters
    ----------
    df : pandas.DataFrame
        The table; it is not changed.
    grid : dravin.Grid or path
        The grid, or the path of a grid file to open.
    x, y : str
        The columns of GPS longitude and latitude, degrees.
    suffix : str, default "_mas"
        The new columns are named ``x + suffix`` and ``y + suffix``.
    threads : int, default 1
        As for :meth:`dravin.Grid.to_mas`.

    Returns
    -------
    pandas.DataFrame
        A new frame: df's columns and index, and the two new columns.
    """
    xs, ys = _columns(df, x, y)
    mx, my = as_grid(grid).to_mas(xs, ys, threads=threads)
    return _added(df, x + suffix, mx, y + suffix, my)


def to_gps(
    df: pd.DataFrame,
    grid: GridLike,
    x: str = "x",
    y: str = "y",
    suffix: str = "_gps",
    *,
    exact: bool = False,
    threads: int = 1,
) -> pd.DataFrame:
    """The frame with its Mas columns converted to GPS added beside them.

    Parameters are those of :func:`to_mas`, with ``exact`` as for
    :meth:`dravin.Grid.to_gps` and the default suffix "_gps".
    """
    xs, ys = _columns(df, x, y)
    gx, gy = as_grid(grid).to_gps(xs, ys, exact=exact, threads=threads)
    return _added(df, x + suffix, gx, y + suffix, gy)
