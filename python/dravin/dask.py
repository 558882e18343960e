"""Converting Dask DataFrames and Dask arrays, on any Dask scheduler.

The task graph carries the grid's path and its identity (size and content
hash, taken where the graph is built), never the grid: each worker process
opens the file the first time one of its tasks needs it and keeps it for the
tasks after (a cache per process, keyed by the absolute path).  Every task
checks that the file is still the one the graph was built with, and raises
GridChangedError if it is not, so that a job never mixes the answers of two
grids.  Each point is converted exactly as dravin.Grid converts it, so the
result is the same, bit for bit, as one process converting the whole table.

On a cluster of several machines the path must reach the same file on every
worker (a shared file system, or a copy at the same place).

>>> import dask.dataframe as dd
>>> import dravin.dask
>>> points = dd.read_csv("data/sample_points.csv")
>>> out = dravin.dask.to_mas(points, "data/demo.grid", x="lon", y="lat")
>>> out.compute().round(6)
    lon   lat              name    lon_mas    lat_mas
0  10.5  50.5        south-west  10.501642  50.499343
1  11.3  51.2            middle  11.301435  51.199152
2  13.5  52.5        north-east  13.501173  52.498989
3  20.0  45.0  outside the grid  20.000000  45.000000
"""
from __future__ import annotations

import os
import threading
from typing import Any, Dict, NamedTuple, Optional, Tuple

import dask.array as da
import dask.dataframe as dd
import numpy as np
from numpy.typing import ArrayLike

from . import pandas as dravin_pandas
from .exceptions import GridChangedError
from .grid import Grid, Outside

__all__ = ["to_mas", "to_gps", "arrays_to_mas", "arrays_to_gps", "cached_grid", "open_counts",
           "GridIdentity", "GridChangedError"]


class GridIdentity(NamedTuple):
    """What a job's grid is: the file's size and the SHA-256 of its bytes
    (:attr:`dravin.Grid.digest`)."""
    size: int
    digest: str


class _Entry(NamedTuple):
    stamp: Tuple[int, int, int]   # size, mtime, inode when it was read
    identity: GridIdentity
    grid: Grid


_lock = threading.Lock()
_grids: Dict[str, _Entry] = {}
_opens: Dict[str, int] = {}


def _stamp(path: str) -> Tuple[int, int, int]:
    st = os.stat(path)
    return (st.st_size, st.st_mtime_ns, st.st_ino)


def cached_grid(path: "str | os.PathLike[str]", identity: Optional[GridIdentity] = None) -> Grid:
    """This process's grid for path, opened on first use and kept.

    The file is read again when its size, time or inode changes; with
    identity given, the bytes read must be that grid's.  The identity is
    checked on every call, from a stat of the file when nothing changed.

    Raises
    ------
    GridChangedError
        When the file is not the grid of identity (or vanished).
    GridError
        When the file can't be opened or is refused.
    """
    key = os.path.abspath(os.fspath(path))
    try:
        stamp = _stamp(key)
    except OSError as e:
        if identity is not None:
            raise GridChangedError(key, f"the job's grid file is gone ({e.strerror})") from None
        return Grid(key)  # let the open report it
    with _lock:
        entry = _grids.get(key)
        if entry is not None and entry.stamp == stamp and (identity is None or entry.identity == identity):
            return entry.grid
        # Read once: the grid and its identity come from the same bytes.
        grid = Grid(key)
        found = GridIdentity(grid._size, grid.digest)
        if identity is not None and found != identity:
            grid.close()
            raise GridChangedError(
                key, f"not the grid this job was built with ({identity.size} bytes, hash {identity.digest}; "
                f"now {found.size} bytes, hash {found.digest}): a job converts with one grid")
        _grids[key] = _Entry(stamp, found, grid)
        _opens[key] = _opens.get(key, 0) + 1
        return grid


def open_counts() -> Dict[str, int]:
    """How many times this process has opened each grid path through
    :func:`cached_grid` (run it on the workers, e.g. with
    ``client.run(dravin.dask.open_counts)``)."""
    with _lock:
        return dict(_opens)


def _path(grid_path: Any) -> Tuple[str, GridIdentity]:
    if isinstance(grid_path, Grid):
        raise TypeError("pass the grid's path, so that each worker opens the file itself")
    path = os.path.abspath(os.fspath(grid_path))
    cached_grid(path)  # a file that does not open fails here, not in a task
    with _lock:
        return path, _grids[path].identity


def _frame_part(part: Any, path: str, identity: GridIdentity, x: str, y: str, suffix: str, inverse: bool,
                exact: bool, threads: int, outside: Outside) -> Any:
    grid = cached_grid(path, identity)
    if inverse:
        return dravin_pandas.to_gps(part, grid, x, y, suffix, exact=exact, threads=threads,
                                    outside=outside)
    return dravin_pandas.to_mas(part, grid, x, y, suffix, threads=threads, outside=outside)


def _frame(ddf: dd.DataFrame, grid_path: Any, x: str, y: str, suffix: str, inverse: bool,
           exact: bool, threads: int, outside: Outside) -> dd.DataFrame:
    path, identity = _path(grid_path)
    for name in (x, y):
        if name not in ddf.columns:
            raise KeyError(f"the frame has no column {name!r}")
    meta = ddf._meta.assign(**{x + suffix: np.float64(0), y + suffix: np.float64(0)}).iloc[:0]
    return ddf.map_partitions(_frame_part, path, identity, x, y, suffix, inverse, exact, threads, outside,
                              meta=meta)


def to_mas(ddf: dd.DataFrame, grid_path: "str | os.PathLike[str]", x: str = "x", y: str = "y",
           suffix: str = "_mas", *, threads: int = 1, outside: Outside = "keep") -> dd.DataFrame:
    """A lazy frame: ddf with its GPS columns converted to Mas added beside
    them, as :func:`dravin.pandas.to_mas` does for each partition.

    Parameters
    ----------
    ddf : dask.dataframe.DataFrame
        The table.
    grid_path : str or os.PathLike
        The grid file (not a Grid): each worker opens it once and keeps it.
    x, y, suffix : str
        The GPS columns and the suffix of the new ones.
    threads : int, default 1
        Threads per partition, as for :meth:`dravin.Grid.to_mas`; with
        several workers 1 is usually right.
    outside : {"keep", "nan", "raise"}, default "keep"
        A point outside the grid's defined area, as for
        :meth:`dravin.Grid.to_mas` ("raise" fails the task).
    """
    return _frame(ddf, grid_path, x, y, suffix, False, False, threads, outside)


def to_gps(ddf: dd.DataFrame, grid_path: "str | os.PathLike[str]", x: str = "x", y: str = "y",
           suffix: str = "_gps", *, exact: bool = True, threads: int = 1,
           outside: Outside = "keep") -> dd.DataFrame:
    """A lazy frame: ddf with its Mas columns converted to GPS added beside
    them.  Arguments as for :func:`to_mas`, ``exact`` as for
    :meth:`dravin.Grid.to_gps` (a ConvergenceWarning then stays on the
    worker; the points are NaN)."""
    return _frame(ddf, grid_path, x, y, suffix, True, exact, threads, outside)


def _array_block(xb: np.ndarray, yb: np.ndarray, path: str, identity: GridIdentity, inverse: bool,
                 exact: bool, threads: int, outside: Outside) -> np.ndarray:
    grid = cached_grid(path, identity)
    if inverse:
        ox, oy = grid.to_gps(xb, yb, exact=exact, threads=threads, outside=outside)
    else:
        ox, oy = grid.to_mas(xb, yb, threads=threads, outside=outside)
    return np.stack([ox, oy], axis=-1)


def _arrays(x: ArrayLike, y: ArrayLike, grid_path: Any, inverse: bool, exact: bool,
            threads: int, outside: Outside) -> Tuple[da.Array, da.Array]:
    path, identity = _path(grid_path)
    xa, ya = da.broadcast_arrays(da.asarray(x, dtype=np.float64), da.asarray(y, dtype=np.float64))
    ya = ya.rechunk(xa.chunks)
    both = da.map_blocks(_array_block, xa, ya, path, identity, inverse, exact, threads, outside,
                         new_axis=xa.ndim, chunks=xa.chunks + ((2,),), dtype=np.float64)
    return both[..., 0], both[..., 1]


def arrays_to_mas(x: ArrayLike, y: ArrayLike, grid_path: "str | os.PathLike[str]", *,
                  threads: int = 1, outside: Outside = "keep") -> Tuple[da.Array, da.Array]:
    """Lazy Mas x and y for Dask arrays (or anything dask.array.asarray takes)
    of GPS longitude and latitude, broadcast together, chunked as x;
    ``outside`` as for :meth:`dravin.Grid.to_mas`."""
    return _arrays(x, y, grid_path, False, False, threads, outside)


def arrays_to_gps(x: ArrayLike, y: ArrayLike, grid_path: "str | os.PathLike[str]", *, exact: bool = True,
                  threads: int = 1, outside: Outside = "keep") -> Tuple[da.Array, da.Array]:
    """Lazy GPS longitude and latitude for Dask arrays of Mas x and y; as
    :func:`arrays_to_mas`, ``exact`` as for :meth:`dravin.Grid.to_gps`."""
    return _arrays(x, y, grid_path, True, exact, threads, outside)
