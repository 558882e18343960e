"""dravin.Grid: one open offset grid and its conversions over arrays.

>>> import dravin
>>> grid = dravin.Grid("data/demo.grid")
>>> mx, my = grid.to_mas(11.3, 51.2)
>>> print(f"{mx:.9f} {my:.9f}")
11.301434971 51.199152350
>>> gx, gy = grid.to_gps(mx, my)
>>> print(f"{gx:.9f} {gy:.9f}")
11.300000000 51.200000000
"""
from __future__ import annotations

import errno
import hashlib
import os
import stat
import threading
import warnings
from typing import Any, Literal, NamedTuple, Optional, Tuple, Union, overload

import numpy as np
from numpy.typing import ArrayLike, NDArray

from . import _arrays, _native
from .exceptions import (ConvergenceWarning, GridChangedError, GridClosedError, GridError,
                         NotAGridError, OutsideError, file_error)

__all__ = ["Grid", "Bounds", "Outside", "PathLike"]

PathLike = Union[str, "os.PathLike[str]"]
Float64Array = NDArray[np.float64]
OutArrays = Tuple[Float64Array, Float64Array]
# What a conversion does with a point outside the area the grid defines.
Outside = Literal["keep", "nan", "raise"]
_OUTSIDE = ("keep", "nan", "raise")

# The conversions of numbers and plain float64 arrays with the least Python
# in between (see python/src/fast_convert.c); None where
# DRAVIN_NO_FAST_PATH is set, and every call takes the general path.
fast_convert = None if os.environ.get("DRAVIN_NO_FAST_PATH") else _native.fast_convert


class Bounds(NamedTuple):
    """A box in degrees, west, south, east, north: the order of every box
    the package gives (the header's frame, the accepted range, the defined
    area)."""

    x_min: float
    y_min: float
    x_max: float
    y_max: float


class Grid:
    """An offset grid, opened from a grid file.

    Converts points between GPS degrees and the Mas system.  Inside the
    area the grid defines every answer is, bit for bit, what the C
    library's ``getMas`` / ``getGPS`` give for the same point on the same
    grid.  Axis order is x (longitude) first, as with pyproj's
    ``always_xy=True``.

    Parameters
    ----------
    path : str or os.PathLike
        The grid file.  It is read whole when the grid opens.

    Attributes
    ----------
    path : str or None
        The file the grid was opened from, as given; None for
        :meth:`from_bytes`.

    Raises
    ------
    GridFileError
        When the file can't be read: an OSError too (FileNotFoundError,
        PermissionError, IsADirectoryError where it is one), with the
        operating system's text.
    GridError
        When the library refuses the file; ``code`` and ``message`` say why.

    Examples
    --------
    >>> grid = dravin.Grid("data/demo.grid")
    >>> mx, my = grid.to_mas([11.3, 20.0], [51.2, 45.0])  # the second is outside
    >>> mx.round(6), my.round(6)
    (array([11.301435, 20.      ]), array([51.199152, 45.      ]))

    A grid may be used from many threads at once; the conversions release
    the GIL.  ``close()`` (or a ``with`` block) frees it; otherwise it is
    freed with the object.  A grid pickles as its file's absolute path and
    a digest of its bytes (a grid from :meth:`from_bytes` as its bytes): an
    unpickled grid is the same grid or an error.
    """

    def __init__(self, path: PathLike) -> None:
        self._handle: Optional[int] = None
        self.path: Optional[str] = os.fsdecode(os.fspath(path))
        if "\0" in self.path:
            raise ValueError("the path holds a NUL character")
        self._absolute: Optional[str] = os.path.abspath(self.path) if self.path else None
        data = _read_grid_file(self.path)
        self._data: Optional[bytes] = None
        self._open(data, self.path)

    @classmethod
    def from_bytes(cls, data: Union[bytes, bytearray, memoryview]) -> "Grid":
        """Open a grid from the bytes of a grid file.  The grid keeps a copy
        of them (it pickles as them).

        Raises
        ------
        GridError
            When the library refuses the bytes.
        """
        grid = cls.__new__(cls)
        grid._handle = None
        grid.path = None
        grid._absolute = None
        grid._data = bytes(data)
        grid._open(grid._data, None)
        return grid

    def _open(self, data: bytes, path: Optional[str]) -> None:
        handle, code = _native.open_memory(data)
        if not handle:
            text = _native.status_text(code)
            format = _native.source_format(data)
            if format is not None:
                raise NotAGridError(code, text, path, format)
            raise GridError(code, text, path)
        self._info = _native.info(handle)
        found, self._area = _native.area(handle)
        self._has_area = found == 1
        self._digest = hashlib.sha256(data).digest()
        self._size = len(data)
        # Calls in flight, which close() waits for; once it begins, new
        # calls are refused.
        self._users = 0
        self._closing = False
        self._idle = threading.Condition()
        self._handle = handle

    # What the grid holds.

    @property
    def digest(self) -> str:
        """The SHA-256 of the bytes the grid was opened from, in hex: what
        tells one grid from another (pickling and Dask jobs check it)."""
        return self._digest.hex()

    @property
    def subdivisions(self) -> int:
        """S: samples per degree on each axis."""
        return self._info.subdivisions

    @property
    def record_count(self) -> int:
        """The number of records in the file."""
        return self._info.record_count

    @property
    def bounds(self) -> Bounds:
        """The header's whole-degree frame."""
        i = self._info
        return Bounds(float(i.x_min), float(i.y_min), float(i.x_max), float(i.y_max))

    @property
    def accepted_range(self) -> Bounds:
        """The points the lookup takes, degrees, both ends included
        (x_max and y_max are the last doubles it takes)."""
        i = self._info
        return Bounds(i.x_first, i.y_first, i.x_last, i.y_last)

    @property
    def defined_area(self) -> Optional[Bounds]:
        """The source's extent, for a grid made by ``dravin import`` (the
        frame around it holds filled margins, no data); None for a grid
        without one, which is defined wherever the lookup takes a point.
        Its edges are included, widened by 1e-7 degrees (a coordinate
        written with seven decimals counts as on the edge)."""
        if not self._has_area:
            return None
        a = self._area
        return Bounds(a.west, a.south, a.east, a.north)

    @property
    def gps_system(self) -> Optional[str]:
        """The system of the coordinates that go into :meth:`to_mas` (and
        ``getMas``), as an imported grid names it; None when it does not."""
        return self._area.gps_system or None

    @property
    def mas_system(self) -> Optional[str]:
        """The system of the coordinates that come out of :meth:`to_mas`."""
        return self._area.mas_system or None

    @property
    def gps_epsg(self) -> Optional[int]:
        """The EPSG code of :attr:`gps_system` where the grid records it,
        else None."""
        return self._area.gps_epsg or None

    @property
    def mas_epsg(self) -> Optional[int]:
        """The EPSG code of :attr:`mas_system` where the grid records it,
        else None."""
        return self._area.mas_epsg or None

    def _side(self, system: Union[str, int], keyword: str) -> str:
        # "gps" or "mas": the side a system given by name or EPSG code is,
        # as the library reads the text (an integer as its digits).
        if isinstance(system, (bool, np.bool_)) or not isinstance(system, (str, int, np.integer)):
            raise TypeError(f"{keyword} must be a system's name or EPSG code, not {system!r}")
        text = system if isinstance(system, str) else str(int(system))
        if "\0" not in text:
            with self._use() as handle:
                side = _native.system_side(handle, text)
            if side == _native.SIDE_GPS:
                return "gps"
            if side == _native.SIDE_MAS:
                return "mas"
        sides = ((self.gps_system, self.gps_epsg), (self.mas_system, self.mas_epsg))
        known = " and ".join(f"{n or '?'}{f' (EPSG:{e})' if e else ''}" for n, e in sides)
        raise ValueError(f"{keyword}={system!r} is neither of the grid's systems, {known}"
                         if self.gps_system or self.gps_epsg else
                         f"{keyword}={system!r}: the grid names no systems; use to_mas and to_gps")

    def convert(self, x: ArrayLike, y: ArrayLike, *, from_: Union[str, int, None] = None,
                to: Union[str, int, None] = None, exact: bool = True, threads: int = 1,
                outside: Outside = "keep", out: Optional[OutArrays] = None) -> Any:
        """Convert points from one of the grid's systems to the other, the
        direction picked by name: ``from_`` the system the points are in,
        or ``to`` the one they go to (either or both), each a name as
        :attr:`gps_system` and :attr:`mas_system` give it (any case), an
        EPSG code, or ``"EPSG:n"``.  From the GPS side this is
        :meth:`to_mas`, from the Mas side :meth:`to_gps` (``exact`` as
        there); other arguments as for those.  A system that is neither
        raises ValueError naming the grid's two."""
        if self.target_side(from_, to) == "mas":
            _arrays.check_flag(exact, "exact")
            return self.to_mas(x, y, threads=threads, outside=outside, out=out)
        return self.to_gps(x, y, exact=exact, threads=threads, outside=outside, out=out)

    def target_side(self, from_: Union[str, int, None] = None, to: Union[str, int, None] = None) -> str:
        """"mas" or "gps": the side :meth:`convert` goes to for these
        from_ and to, checked as there."""
        if from_ is None and to is None:
            raise TypeError("convert needs from_= or to=: the system the points are in or go to")
        from_side = self._side(from_, "from_") if from_ is not None else None
        to_side = self._side(to, "to") if to is not None else None
        if from_side is not None and from_side == to_side:
            raise ValueError(f"from_={from_!r} and to={to!r} are the same system")
        return "mas" if from_side == "gps" or to_side == "mas" else "gps"

    # Conversions.

    # A number is array-like too: numbers give numbers, so this one comes first.
    @overload  # type: ignore[misc]
    def to_mas(self, x: float, y: float, *, threads: int = ..., outside: Outside = ...,
               out: None = ...) -> Tuple[float, float]: ...

    @overload
    def to_mas(self, x: ArrayLike, y: ArrayLike, *, threads: int = ..., outside: Outside = ...,
               out: Optional[OutArrays] = ...) -> OutArrays: ...

    def to_mas(self, x: ArrayLike, y: ArrayLike, *, threads: int = 1, outside: Outside = "keep",
               out: Optional[OutArrays] = None) -> Union[Tuple[float, float], OutArrays]:
        """Convert GPS points to the Mas system.

        Parameters
        ----------
        x, y : float or array_like
            GPS longitude and latitude, degrees.  Any shapes that broadcast
            together, as with numpy ufuncs; float32 and integers are
            converted to float64; strided arrays are read in place.  Masked
            arrays give masked results, NaN under the mask.
        threads : int, default 1
            Threads for this call: 1 converts in the calling thread, k > 1
            splits large arrays into at most k parts, 0 uses every processor.
            The answers are the same bits for every count.
        outside : {"keep", "nan", "raise"}, default "keep"
            A point outside the area the grid defines: "keep" passes it
            through unchanged, exactly; "nan" makes it NaN on both axes;
            "raise" raises :class:`OutsideError`.  A NaN coordinate is no
            point and always comes back as given.
        out : (numpy.ndarray, numpy.ndarray), optional
            Arrays for the results, float64 of the broadcast shape, each one
            numpy can view as 1-D without a copy; they may be x and y
            themselves (converted in place) but must not otherwise overlap
            the inputs or each other.  They are returned.

        Returns
        -------
        tuple of float or numpy.ndarray
            The Mas x and y: floats when x and y are numbers (and no out is
            given), otherwise float64 arrays of the broadcast shape.
        """
        return self._convert(_native.TO_MAS, x, y, threads, outside, out)

    @overload  # type: ignore[misc]
    def to_gps(self, x: float, y: float, *, exact: bool = ..., threads: int = ...,
               outside: Outside = ..., out: None = ...) -> Tuple[float, float]: ...

    @overload
    def to_gps(self, x: ArrayLike, y: ArrayLike, *, exact: bool = ..., threads: int = ...,
               outside: Outside = ..., out: Optional[OutArrays] = ...) -> OutArrays: ...

    def to_gps(self, x: ArrayLike, y: ArrayLike, *, exact: bool = True, threads: int = 1,
               outside: Outside = "keep",
               out: Optional[OutArrays] = None) -> Union[Tuple[float, float], OutArrays]:
        """Convert Mas points back to GPS.

        Parameters
        ----------
        x, y : float or array_like
            Mas x and y, degrees; shapes and types as for :meth:`to_mas`.
        exact : bool, default True
            True: the iterative inverse, the GPS point whose :meth:`to_mas`
            image is the input to within 1e-12 degrees.  Points that don't
            converge come back as NaN, with a :class:`ConvergenceWarning`.
            False: one lookup at the Mas point, the bits of ``getGPS``.
        threads, outside, out
            As for :meth:`to_mas`; outside is where no GPS point inside the
            defined area maps to the Mas point.

        Returns
        -------
        tuple of float or numpy.ndarray
            The GPS longitude and latitude, as for :meth:`to_mas`.
        """
        direction = _native.TO_GPS_EXACT if _arrays.check_flag(exact, "exact") else _native.TO_GPS
        return self._convert(direction, x, y, threads, outside, out)

    @overload  # type: ignore[misc]
    def contains(self, x: float, y: float, *, threads: int = ...) -> bool: ...

    @overload
    def contains(self, x: ArrayLike, y: ArrayLike, *, threads: int = ...) -> NDArray[np.bool_]: ...

    def contains(self, x: ArrayLike, y: ArrayLike, *,
                 threads: int = 1) -> Union[bool, NDArray[np.bool_]]:
        """Which GPS points the grid converts: those in the area it defines.

        Exactly the points :meth:`to_mas` shifts, or marks with
        ``outside="nan"`` when they are not.

        Parameters
        ----------
        x, y : float or array_like
            Longitude and latitude, degrees; shapes and types as for
            :meth:`to_mas`.
        threads : int, default 1
            As for :meth:`to_mas`.

        Returns
        -------
        bool or numpy.ndarray of bool
            True where the offset is looked up; False outside and for NaN
            (masked where the input is masked).
        """
        points = _arrays.Points(x, y)
        count = _arrays.check_threads(threads)
        inside = np.empty(points.shape, dtype=np.bool_)
        (x_ptr, x_stride), (y_ptr, y_stride) = points.addresses()
        with self._use() as handle:
            code = _native.contains(handle, inside.size, x_ptr, x_stride, y_ptr, y_stride, inside.ctypes.data, 1,
                                    count)
        _check(code)
        if points.mask is not None:
            return np.ma.masked_array(inside, points.mask)
        return bool(inside[()]) if points.scalar else inside

    def _convert(self, direction: int, x: ArrayLike, y: ArrayLike, threads: int,
                 outside: Outside, out: Optional[OutArrays]) -> Union[Tuple[float, float], OutArrays]:
        # Numbers and plain float64 arrays go the fast way; what it leaves
        # (NotImplemented) comes here.
        if (fast_convert is not None and out is None and outside == "keep" and direction != _native.TO_GPS_EXACT
                and not self._closing and not isinstance(x, np.ma.MaskedArray)
                and not isinstance(y, np.ma.MaskedArray)):
            done = fast_convert(self, direction == _native.TO_MAS, x, y, threads)
            if done is not NotImplemented:
                return done
        if outside not in _OUTSIDE:
            raise ValueError(f"outside must be one of {', '.join(map(repr, _OUTSIDE))}, not {outside!r}")
        points = _arrays.Points(x, y)
        if out is not None and points.mask is not None:
            raise TypeError("out= takes plain arrays; masked inputs give new masked arrays")
        count = _arrays.check_threads(threads)
        wanted = outside != "keep" or direction == _native.TO_GPS_EXACT
        status = np.empty(points.shape, dtype=np.int8) if wanted else None
        out_x, out_y = self._convert_arrays(direction, points, count, out, status)
        if status is not None:
            _not_converged(status, out_x, out_y)
            if outside != "keep":
                _mark_outside(status, points, out_x, out_y, outside)
        return _result(out_x, out_y, points, out is not None)

    def _convert_arrays(self, direction: int, points: "_arrays.Points", threads: int,
                        out: Optional[OutArrays], status: Optional[np.ndarray]) -> OutArrays:
        # The one place a conversion calls the library.
        (x_ptr, x_stride), (y_ptr, y_stride) = points.addresses()
        if out is None:
            out_x, out_y = np.empty(points.shape), np.empty(points.shape)
            ox, oxs, oy, oys = out_x.ctypes.data, 8, out_y.ctypes.data, 8
        else:
            out_x, out_y = out
            ox, oxs, oy, oys = _arrays.outputs(out_x, out_y, points.shape, points.inputs())
        status_ptr = None if status is None else status.ctypes.data
        with self._use() as handle:
            code = _native.convert(handle, direction, 0, out_x.size, x_ptr, x_stride, y_ptr, y_stride,
                                   ox, oxs, oy, oys, status_ptr, 1, threads)
        _check(code)
        return out_x, out_y

    # Exports.

    def export_geotiff(self, path: PathLike, *, name: Optional[str] = None) -> None:
        """Write the grid as a GeoTIFF horizontal offset grid in PROJ's
        layout, which PROJ (``+proj=hgridshift``, pyproj), GDAL and proj4js
        read, as ``dravin export --geotiff`` writes it: the bands
        ``latitude_offset`` and ``longitude_offset`` (positive east),
        float32 arc-seconds, PixelIsPoint, over the defined area.

        Parameters
        ----------
        path : str or os.PathLike
            The file to write; written beside its place and renamed into it
            once whole, so a failure leaves a file already there as it was.
        name : str, optional
            The grid's name in the metadata; by default the grid file's
            name without its extension.

        Raises
        ------
        OSError
            When the file can't be written.
        RuntimeError
            When the library was built without libtiff.
        """
        if name is None and self.path:
            name = os.path.splitext(os.path.basename(self.path))[0]
        self._export(_native.EXPORT_GEOTIFF, path, name)

    def export_ntv2(self, path: PathLike) -> None:
        """Write the grid as an NTv2 file with one subgrid (longitudes
        positive west, as the format has them), which PROJ and GDAL read,
        as ``dravin export --ntv2`` writes it.  Raises OSError when the file
        can't be written."""
        self._export(_native.EXPORT_NTV2, path, None)

    def _export(self, format: int, path: PathLike, name: Optional[str]) -> None:
        # name None leaves the library's own.
        target = os.fsencode(os.fspath(path))
        if b"\0" in target or (name is not None and "\0" in name):
            raise ValueError("the path or the name holds a NUL character")
        with self._use() as handle:
            code, text = _native.export(handle, format, target, name)
        if code == _native.OK:
            return
        flags = _native.status_flags(code)
        if flags & _native.STATUS_IO:
            raise OSError(text)
        if flags & _native.STATUS_OUT_OF_MEMORY:
            raise MemoryError(text)
        raise RuntimeError(text)

    # Lifetime.

    def _use(self) -> "_InUse":
        return _InUse(self)

    def _acquire(self) -> int:
        # A call begins: the handle, or GridClosedError once close() began.
        with self._idle:
            if self._closing or self._handle is None:
                raise GridClosedError("the grid is closed")
            self._users += 1
            return self._handle

    def _release(self) -> None:
        with self._idle:
            self._users -= 1
            if self._users == 0:
                self._idle.notify_all()

    def close(self) -> None:
        """Free the grid.  From the moment close() is called new calls raise
        :class:`GridClosedError` (a ValueError); it waits only for the calls
        already running.  Closing twice does nothing."""
        with self._idle:
            self._closing = True
            while self._users:
                self._idle.wait()
            handle, self._handle = self._handle, None
        if handle:
            _native.close(handle)

    @property
    def closed(self) -> bool:
        """Whether close() has been called."""
        return self._closing

    def __enter__(self) -> "Grid":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def __del__(self) -> None:
        # Nothing can be converting: a call in flight holds a reference.
        handle = getattr(self, "_handle", None)
        if handle:
            self._handle = None
            _native.close(handle)

    def __reduce__(self) -> Any:
        if self._data is not None:
            return (Grid.from_bytes, (self._data,))
        return (_reopen, (self._absolute, self._digest))

    def __repr__(self) -> str:
        name = repr(self.path) if self.path is not None else "from bytes"
        if self._handle is None:
            return f"<dravin.Grid {name}, closed>"
        b = self.bounds
        return (
            f"<dravin.Grid {name}: S={self.subdivisions}, "
            f"x {b.x_min:g}..{b.x_max:g}, y {b.y_min:g}..{b.y_max:g}, "
            f"{self.record_count} records>"
        )


class _InUse:
    """A call on a grid: counted while it runs, refused once close() began."""

    def __init__(self, grid: Grid) -> None:
        self.grid = grid

    def __enter__(self) -> int:
        return self.grid._acquire()

    def __exit__(self, *exc: object) -> None:
        self.grid._release()


def _reopen(path: str, digest: bytes) -> Grid:
    grid = Grid(path)
    if grid._digest != digest:
        grid.close()
        raise GridChangedError(path)
    return grid


def _read_grid_file(path: str) -> bytes:
    """The bytes of a grid file, with the checks the library's open makes;
    the operating system's reason when it can't be read."""
    if not path:
        raise GridError(_native.LOAD_NO_FILE_NAME, _native.status_text(_native.LOAD_NO_FILE_NAME), path)

    def failed(code: int, e: Optional[OSError] = None, os_errno: Optional[int] = None) -> GridError:
        text = _native.status_text(code)
        if e is not None:
            return file_error(code, text, path, e.errno, e.strerror)
        return file_error(code, text, path, os_errno)

    # Looked at before opening: opening a FIFO for reading would block.
    try:
        mode = os.stat(path).st_mode
    except OSError as e:
        raise failed(_native.LOAD_CANNOT_OPEN, e) from None
    if not stat.S_ISREG(mode):
        raise failed(_native.LOAD_NOT_REGULAR_FILE,
                     os_errno=errno.EISDIR if stat.S_ISDIR(mode) else None)
    try:
        f = open(path, "rb")
    except OSError as e:
        raise failed(_native.LOAD_CANNOT_OPEN, e) from None
    with f:
        if not stat.S_ISREG(os.fstat(f.fileno()).st_mode):
            raise failed(_native.LOAD_NOT_REGULAR_FILE)
        try:
            return f.read()
        except MemoryError:
            raise GridError(_native.LOAD_OUT_OF_MEMORY, _native.status_text(_native.LOAD_OUT_OF_MEMORY),
                            path) from None
        except OSError as e:
            raise failed(_native.LOAD_READ_ERROR, e) from None


def _check(code: int) -> None:
    # The arguments are checked before the call, so this is a fault here.
    if code != _native.OK:
        raise RuntimeError(f"the grid library refused the call's arguments (code {code})")


def _not_converged(status: np.ndarray, out_x: np.ndarray, out_y: np.ndarray) -> None:
    failed = status == _native.POINT_NOT_CONVERGED
    count = int(np.count_nonzero(failed))
    if count:
        out_x[failed] = np.nan
        out_y[failed] = np.nan
        warnings.warn(
            f"the exact inverse did not converge for {count} of {status.size} point(s); they are NaN",
            ConvergenceWarning,
            stacklevel=4,
        )


def _mark_outside(status: np.ndarray, points: "_arrays.Points", out_x: np.ndarray,
                  out_y: np.ndarray, outside: Outside) -> None:
    # A NaN coordinate (a masked point too) is no point, so never outside.
    marked = (status == _native.POINT_OUTSIDE) & ~np.isnan(points.x) & ~np.isnan(points.y)
    count = int(np.count_nonzero(marked))
    if not count:
        return
    if outside == "raise":
        first = tuple(int(i) for i in np.unravel_index(int(np.argmax(marked)), marked.shape))
        raise OutsideError(count, first, (float(points.x[first]), float(points.y[first])))
    out_x[marked] = np.nan
    out_y[marked] = np.nan


def _result(out_x: Float64Array, out_y: Float64Array, points: "_arrays.Points",
            given: bool) -> Union[Tuple[float, float], OutArrays]:
    if points.mask is not None:
        return np.ma.masked_array(out_x, points.mask), np.ma.masked_array(out_y, points.mask)
    if points.scalar and not given:
        return float(out_x[()]), float(out_y[()])
    return out_x, out_y
