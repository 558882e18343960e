"""Converting the coordinate columns of pandas DataFrames.

>>> import pandas as pd
>>> import dravin.pandas
>>> df = pd.DataFrame({"lon": [11.3, 12.1], "lat": [51.2, 52.0]})
>>> dravin.pandas.to_mas(df, "data/demo.grid", x="lon", y="lat").round(6)
    lon   lat    lon_mas    lat_mas
0  11.3  51.2  11.301435  51.199152
1  12.1  52.0  12.101011  51.998977
"""
from __future__ import annotations

from typing import Optional, Tuple, Union

import numpy as np
import pandas as pd

from ._arrays import as_float64
from ._grids import GridLike, as_grid
from .grid import Outside

__all__ = ["to_mas", "to_gps", "convert"]


def _columns(df: pd.DataFrame, x: str, y: str) -> Tuple[np.ndarray, np.ndarray]:
    for name in (x, y):
        if name not in df.columns:
            raise KeyError(f"the frame has no column {name!r}")
    # Columns of float64 come out as views, with their strides; a missing
    # value (pd.NA, None) as NaN, which is no point.
    return as_float64(df[x], x), as_float64(df[y], y)


def _added(df: pd.DataFrame, x: str, xs: np.ndarray, y: str, ys: np.ndarray) -> pd.DataFrame:
    # A new frame over df's own columns and the new arrays, none of them
    # copied; setting columns on a copy would copy each new array again.
    if not df.columns.is_unique:
        out = df.copy(deep=False)
        out[x] = xs
        out[y] = ys
        return out
    columns = {name: df[name] for name in df.columns}
    columns[x] = pd.Series(xs, index=df.index, copy=False)
    columns[y] = pd.Series(ys, index=df.index, copy=False)
    out = pd.DataFrame(columns, copy=False)
    out.columns.name = df.columns.name
    out.attrs = dict(df.attrs)
    return out


def to_mas(df: pd.DataFrame, grid: GridLike, x: str = "x", y: str = "y", suffix: str = "_mas",
           *, threads: int = 1, outside: Outside = "keep") -> pd.DataFrame:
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
    outside : {"keep", "nan", "raise"}, default "keep"
        A point outside the grid's defined area, as for
        :meth:`dravin.Grid.to_mas`.

    Returns
    -------
    pandas.DataFrame
        A new frame: df's columns and index, and the two new columns.
    """
    xs, ys = _columns(df, x, y)
    mx, my = as_grid(grid).to_mas(xs, ys, threads=threads, outside=outside)
    return _added(df, x + suffix, mx, y + suffix, my)


def to_gps(df: pd.DataFrame, grid: GridLike, x: str = "x", y: str = "y", suffix: str = "_gps",
           *, exact: bool = True, threads: int = 1, outside: Outside = "keep") -> pd.DataFrame:
    """The frame with its Mas columns converted to GPS added beside them.

    Parameters are those of :func:`to_mas`, with ``exact`` and
    ``outside`` as for :meth:`dravin.Grid.to_gps` and the default suffix
    "_gps".
    """
    xs, ys = _columns(df, x, y)
    gx, gy = as_grid(grid).to_gps(xs, ys, exact=exact, threads=threads, outside=outside)
    return _added(df, x + suffix, gx, y + suffix, gy)


def convert(df: pd.DataFrame, grid: GridLike, x: str = "x", y: str = "y", suffix: Optional[str] = None,
            *, from_: Union[str, int, None] = None, to: Union[str, int, None] = None, exact: bool = True,
            threads: int = 1, outside: Outside = "keep") -> pd.DataFrame:
    """The frame with its columns converted from one of the grid's systems
    to the other added beside them, the direction picked by name as
    :meth:`dravin.Grid.convert` picks it (``from_``, ``to``).  The default
    suffix is "_" and the target system's name in lower case ("_etrs89");
    other parameters as for :func:`to_gps`.
    """
    g = as_grid(grid)
    side = g.target_side(from_, to)
    if suffix is None:
        suffix = "_" + str((g.mas_system if side == "mas" else g.gps_system) or side).lower()
    xs, ys = _columns(df, x, y)
    cx, cy = g.convert(xs, ys, from_=from_, to=to, exact=exact, threads=threads, outside=outside)
    return _added(df, x + suffix, cx, y + suffix, cy)
