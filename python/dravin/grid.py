"""dravin.Grid: one open offset grid and its conversions over arrays."""
from __future__ import annotations

import ctypes
import os
import threading
import warnings
from typing import Any, NamedTuple, Optional, Tuple, Union

import numpy as np

from . import _arrays
from . import _library
from ._fastpath import native
from ._library import lib

PathLike = Union[str, "os.PathLike[str]"]
Coordinates = Union[float, np.ndarray]
OutArrays = Tuple[np.ndarray, np.ndarray]


class GridError(Exception):
    """A grid could not be opened.

    Attributes
    ----------
    code : int
        The failure code of the grid library, one of its DravinLoadFailure
        codes (no file name, cannot open, not a regular file, header
        truncated, ...; docs/grid-format.md tables them all).
    message : str
        The library's text for the code, e.g. ``"file shorter than its records"``.
    path : str or None
        The file, when the grid was opened from one.
    """

    def __init__(self, code: int, message: str, path: Optional[str] = None) -> None:
        super().__init__(code, message)
        self.code = code
        self.message = message
        self.path = path

    def __str__(self) -> str:
        where = f"{self.path}: " if self.path is not None else ""
        return f"{where}{self.message} (code {self.code})"


class ConvergenceWarning(RuntimeWarning):
    """Some points of an exact inverse did not converge; they are NaN."""


class Bounds(NamedTuple):
    """The whole-degree bounds of a grid's header."""

    x_min: float
    y_min: float
    x_max: float
    y_max: float


class AcceptedRange(NamedTuple):
    """The points a grid converts, degrees, both ends included: x_first <= x
    <= x_last and y_first <= y <= y_last.  Elsewhere points pass unchanged."""

    x_first: float
    x_last: float
    y_first: float
    y_last: float


class Grid:
    """An offset grid, opened from a grid file.

    Converts points between GPS degrees and the Mas system.  Every answer
    is, bit for bit, what the C library's ``getMas`` / ``getGPS`` give for
    the same point on the same grid.  Axis order is x (longitude) first,
    as with pyproj's ``always_xy=True``.

    Parameters
    ----------
    path : str or os.PathLike
        The grid file.

    Attributes
    ----------
    path : str or None
        The file the grid was opened from; None for :meth:`from_bytes`.

    Raises
    ------
    GridError
        When the file can't be opened or the library refuses it; ``code``
        and ``message`` say why.

    Examples
    --------
    >>> grid = dravin.Grid("data/demo.grid")
    >>> mx, my = grid.to_mas(11.3, 51.2)
    >>> gx, gy = grid.to_gps(mx, my, exact=True)

    A grid may be used from many threads at once; the conversions release
    the GIL.  ``close()`` (or a ``with`` block) frees it at once, otherwise
    it is freed with the object.
    """

    def __init__(self, path: PathLike) -> None:
        self._handle: Optional[int] = None
        self.path: Optional[str] = os.fspath(path)
        name = os.fsencode(self.path)
        if b"\0" in name:
            raise ValueError("the path holds a NUL character")
        failure = ctypes.c_int(0)
        handle = lib.dravin_grid_open(name, ctypes.byref(failure))
        if not handle:
            raise GridError(failure.value, _library.failure_text(failure.value), self.path)
        self._adopt(handle)

    @classmethod
    def from_bytes(cls, data: Union[bytes, bytearray, memoryview]) -> "Grid":
        """Open a grid from the bytes of a grid file (they are not kept).

        Raises
        ------
        GridError
            When the library refuses the bytes.
        """
        grid = cls.__new__(cls)
        grid._handle = None
        grid.path = None
        raw = bytes(data)
        failure = ctypes.c_int(0)
        handle = lib.dravin_grid_open_memory(raw, len(raw), ctypes.byref(failure))
        if not handle:
            raise GridError(failure.value, _library.failure_text(failure.value))
        grid._adopt(handle)
        return grid

    def _adopt(self, handle: int) -> None:
        info = _library.GridInfo()
        lib.dravin_grid_info(handle, ctypes.byref(info))
        self._handle = handle
        # Conversions in flight; close() waits for them.
        self._users = 0
        self._idle = threading.Condition()
        self._info = info

    # What the grid holds.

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
        """The header's whole-degree bounds (x_min, y_min, x_max, y_max)."""
        i = self._info
        return Bounds(float(i.x_min), float(i.y_min), float(i.x_max), float(i.y_max))

    @property
    def accepted_range(self) -> AcceptedRange:
        """The range of points that get an offset (x_first, x_last, y_first,
        y_last), degrees, both ends included."""
        i = self._info
        return AcceptedRange(i.x_first, i.x_last, i.y_first, i.y_last)

    # Conversions.

    def to_mas(
        self, x: Any, y: Any, *, threads: int = 1, out: Optional[OutArrays] = None
    ) -> Tuple[Coordinates, Coordinates]:
        """Convert GPS points to the Mas system.

        Parameters
        ----------
        x, y : float or array_like
            GPS longitude and latitude, degrees.  Any shapes that broadcast
            together, as with numpy ufuncs; float32 and integers are
            converted to float64; strided arrays are read in place.
        threads : int, default 1
            Threads for this call: 1 converts in the calling thread, k > 1
            splits large arrays into at most k parts, 0 uses every processor.
            The answers are the same bits for every count.
        out : (numpy.ndarray, numpy.ndarray), optional
            Arrays for the results, float64 of the broadcast shape, each one
            numpy can view as 1-D without a copy; they may be x and y
            themselves (converted in place) but must not otherwise overlap
            the inputs or each other.  They are returned.

        Returns
        -------
        tuple of float or numpy.ndarray
            The Mas x and y: floats when x and y are scalars (and no out is
            given), otherwise float64 arrays of the broadcast shape.  Points
            outside the accepted range, and points with a NaN coordinate,
            come back unchanged.
        """
        # Numbers and plain float64 arrays go the native way; what it leaves
        # (NotImplemented) takes the general path.
        if out is None and native is not None:
            done = native.convert(self, True, x, y, threads)
            if done is not NotImplemented:
                return done
        return self._convert(lib.dravin_grid_to_mas, x, y, threads, out)

    def to_gps(
        self, x: Any, y: Any, *, exact: bool = False, threads: int = 1,
        out: Optional[OutArrays] = None,
    ) -> Tuple[Coordinates, Coordinates]:
        """Convert Mas points back to GPS.

        Parameters
        ----------
        x, y : float or array_like
            Mas x and y, degrees; shapes and types as for :meth:`to_mas`.
        exact : bool, default False
            False: one lookup at the Mas point, the bits of ``getGPS``.
            True: the iterative inverse, the GPS point whose :meth:`to_mas`
            image is the input to within 1e-12 degrees.  Points that don't
            converge come back as NaN, with a :class:`ConvergenceWarning`.
        threads, out
            As for :meth:`to_mas`.

        Returns
        -------
        tuple of float or numpy.ndarray
            The GPS longitude and latitude, as for :meth:`to_mas`.
        """
        if not exact:
            if out is None and native is not None:
                done = native.convert(self, False, x, y, threads)
                if done is not NotImplemented:
                    return done
            return self._convert(lib.dravin_grid_to_gps, x, y, threads, out)
        bx, by, scalar = _arrays.broadcast_pair(x, y)
        status = np.empty(bx.shape, dtype=np.int8)
        out_x, out_y = self._convert_arrays(
            lib.dravin_grid_to_gps_exact, bx, by, threads, out, (status.ctypes.data, 1)
        )
        failed = status == _library.EXACT_NOT_CONVERGED
        count = int(np.count_nonzero(failed))
        if count:
            out_x[failed] = np.nan
            out_y[failed] = np.nan
            warnings.warn(
                f"the exact inverse did not converge for {count} of {status.size} "
                "point(s); they are NaN",
                ConvergenceWarning,
                stacklevel=2,
            )
        return _result(out_x, out_y, scalar and out is None)

    def contains(self, x: Any, y: Any, *, threads: int = 1) -> Union[bool, np.ndarray]:
        """Which points the grid converts (lie in its accepted range).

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
            True where the offset is looked up; False outside and for NaN.
        """
        bx, by, scalar = _arrays.broadcast_pair(x, y)
        count = _arrays.check_threads(threads)
        inside = np.empty(bx.shape, dtype=np.bool_)
        x_ptr, x_stride, _x = _arrays.strided(bx)
        y_ptr, y_stride, _y = _arrays.strided(by)
        handle = self._acquire()
        try:
            code = lib.dravin_grid_contains(
                handle, inside.size, x_ptr, x_stride, y_ptr, y_stride, inside.ctypes.data, 1, count
            )
        finally:
            self._release()
        _check(code)
        return bool(inside[()]) if scalar else inside

    def _convert(self, fn: Any, x: Any, y: Any, threads: int,
                 out: Optional[OutArrays]) -> Tuple[Coordinates, Coordinates]:
        bx, by, scalar = _arrays.broadcast_pair(x, y)
        out_x, out_y = self._convert_arrays(fn, bx, by, threads, out, ())
        return _result(out_x, out_y, scalar and out is None)

    def _convert_arrays(
        self, fn: Any, bx: np.ndarray, by: np.ndarray, threads: int,
        out: Optional[OutArrays], extra: Tuple[int, ...],
    ) -> Tuple[np.ndarray, np.ndarray]:
        count = _arrays.check_threads(threads)
        x_ptr, x_stride, _x = _arrays.strided(bx)
        y_ptr, y_stride, _y = _arrays.strided(by)
        if out is None:
            out_x, out_y = np.empty(bx.shape), np.empty(bx.shape)
            ox, oxs, oy, oys = out_x.ctypes.data, 8, out_y.ctypes.data, 8
        else:
            out_x, out_y = out
            ox, oxs, oy, oys = _arrays.outputs(out_x, out_y, bx.shape, (_x, _y))
        handle = self._acquire()
        try:
            code = fn(handle, out_x.size, x_ptr, x_stride, y_ptr, y_stride,
                      ox, oxs, oy, oys, *extra, count)
        finally:
            self._release()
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
        if name is None:
            name = os.path.splitext(os.path.basename(self.path))[0] if self.path else "dravin"
        self._export(_library.EXPORT_GEOTIFF, path, name)

    def export_ntv2(self, path: PathLike) -> None:
        """Write the grid as an NTv2 file with one subgrid (longitudes
        positive west, as the format has them), which PROJ and GDAL read,
        as ``dravin export --ntv2`` writes it.  Raises OSError when the file
        can't be written."""
        self._export(_library.EXPORT_NTV2, path, "")

    def _export(self, format: int, path: PathLike, name: str) -> None:
        target = os.fsencode(os.fspath(path))
        label = name.encode("utf-8")
        if b"\0" in target or b"\0" in label:
            raise ValueError("the path or the name holds a NUL character")
        message = ctypes.create_string_buffer(512)
        handle = self._acquire()
        try:
            code = lib.dravin_grid_export(handle, format, target, label, message, len(message))
        finally:
            self._release()
        text = message.value.decode("utf-8", "replace")
        if code == _library.EXPORT_CANNOT_WRITE:
            raise OSError(text)
        if code == _library.EXPORT_OUT_OF_MEMORY:
            raise MemoryError(text)
        if code != _library.OK:
            raise RuntimeError(text)

    # Lifetime.

    def _acquire(self) -> int:
        with self._idle:
            if self._handle is None:
                raise ValueError("the grid is closed")
            self._users += 1
            return self._handle

    def _release(self) -> None:
        with self._idle:
            self._users -= 1
            if self._users == 0:
                self._idle.notify_all()

    def close(self) -> None:
        """Free the grid, once the conversions running on it have finished.
        Later calls raise ValueError; closing twice does nothing."""
        if self._handle is None:
            return
        with self._idle:
            while self._users:
                self._idle.wait()
            handle, self._handle = self._handle, None
        if handle:
            lib.dravin_grid_close(handle)

    def __enter__(self) -> "Grid":
        return self

    def __exit__(self, *exc: Any) -> None:
        self.close()

    def __del__(self) -> None:
        # Nothing can be converting: a call in flight holds a reference.
        handle = getattr(self, "_handle", None)
        if handle:
            self._handle = None
            lib.dravin_grid_close(handle)

    def __reduce__(self) -> Any:
        # Pickled by path, so that another process opens the file itself.
        if self.path is None:
            raise TypeError("a grid opened from bytes can't be pickled; open it from a file")
        return (Grid, (self.path,))

    def __repr__(self) -> str:
        if self._handle is None:
            return f"<dravin.Grid {self.path!r}, closed>"
        b = self.bounds
        return (
            f"<dravin.Grid {self.path!r}: S={self.subdivisions}, "
            f"x {b.x_min:g}..{b.x_max:g}, y {b.y_min:g}..{b.y_max:g}, "
            f"{self.record_count} records>"
        )


def _check(code: int) -> None:
    # The arguments are checked before the call, so this is a fault here.
    if code != _library.OK:
        raise RuntimeError(f"the grid library refused the call's arguments (code {code})")


def _result(out_x: np.ndarray, out_y: np.ndarray, scalar: bool) -> Tuple[Coordinates, Coordinates]:
    if scalar:
        return float(out_x[()]), float(out_y[()])
    return out_x, out_y
