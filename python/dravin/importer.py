"""dravin.import_grid: offset grids made by other software (NTv2, GeoTIFF)
as grid files, through the importer's one library call (libDravinImport,
dravin_import.h), in this process."""
from __future__ import annotations

import ctypes
import functools
import os
import tempfile
from dataclasses import dataclass
from typing import Optional, Union

from . import _library
from .exceptions import GridImportError

__all__ = ["import_grid", "GridImportError", "ImportReport", "available"]

PathLike = Union[str, "os.PathLike[str]"]
Source = Union[PathLike, bytes, bytearray, memoryview]

# The codes of dravin_import.h.
OK = 0
UNKNOWN_FORMAT = 1
DAMAGED = 2
TOO_LARGE = 3
NOT_FAITHFUL = 4
CANNOT_READ = 5
CANNOT_WRITE = 6
OUT_OF_MEMORY = 7
BAD_ARGUMENT = 8
_FILLS = {"edge": 0, "zero": 1}
_SIDES = {"source": 0, "target": 1}


class _Options(ctypes.Structure):
    _fields_ = [
        ("subdivisions", ctypes.c_int),
        ("margin_cells", ctypes.c_int),
        ("fill", ctypes.c_int),
        ("gps", ctypes.c_int),
        ("max_records", ctypes.c_longlong),
        ("max_error_metres", ctypes.c_double),
    ]


class _Report(ctypes.Structure):
    _fields_ = [
        ("format", ctypes.c_char * 16),
        ("source_system", ctypes.c_char * 64),
        ("target_system", ctypes.c_char * 64),
        ("source_bytes", ctypes.c_longlong),
        ("source_nodes", ctypes.c_longlong),
        ("subgrids", ctypes.c_int),
        ("west", ctypes.c_double),
        ("south", ctypes.c_double),
        ("east", ctypes.c_double),
        ("north", ctypes.c_double),
        ("subdivisions", ctypes.c_int),
        ("natural_subdivisions", ctypes.c_int),
        ("exact_lattice", ctypes.c_int),
        ("x_min", ctypes.c_int),
        ("x_max", ctypes.c_int),
        ("y_min", ctypes.c_int),
        ("y_max", ctypes.c_int),
        ("margin_cells", ctypes.c_int),
        ("record_count", ctypes.c_longlong),
        ("grid_bytes", ctypes.c_longlong),
        ("max_error_degrees", ctypes.c_double),
        ("max_error_metres", ctypes.c_double),
        ("worst_x", ctypes.c_double),
        ("worst_y", ctypes.c_double),
        ("points_compared", ctypes.c_longlong),
        ("points_outside", ctypes.c_longlong),
        ("hold_cells", ctypes.c_int),
        ("set_members", ctypes.c_int),
    ]


@dataclass(frozen=True)
class ImportReport:
    """What an import read and wrote (the fields of DravinImportReport).

    ``grid`` holds the grid file's bytes when no output path was given."""

    format: str
    source_system: str
    target_system: str
    source_bytes: int
    source_nodes: int
    subgrids: int
    bounds: tuple           # the source's extent: (west, south, east, north)
    subdivisions: int
    natural_subdivisions: int
    exact_lattice: bool
    frame: tuple            # the grid's whole degrees: (x_min, y_min, x_max, y_max)
    margin_cells: int
    record_count: int
    grid_bytes: int
    max_error_degrees: float
    max_error_metres: float
    worst: tuple            # (x, y) where the difference is largest
    points_compared: int
    points_outside: int
    grid: Optional[bytes] = None

    def __str__(self) -> str:
        lattice = "every source node a sample" if self.exact_lattice else "resampled between the source's nodes"
        return (f"{self.format}, {self.subgrids} subgrid(s), S={self.subdivisions} ({lattice}), "
                f"{self.record_count} records; fidelity: largest difference from the source "
                f"{self.max_error_degrees:.3g} degrees ({self.max_error_metres * 1000:.3g} mm) over "
                f"{self.points_compared} nodes and cell centres")


def _library_path() -> str:
    # DRAVIN_IMPORT_LIBRARY names another build of the library; otherwise
    # the copy built into the package, or an installed one, is used.
    return _library.library_path("DravinImport", "DRAVIN_IMPORT_LIBRARY")


@functools.lru_cache(maxsize=None)
def _lib() -> ctypes.CDLL:
    lib = ctypes.CDLL(_library_path())
    options_p, report_p = ctypes.POINTER(_Options), ctypes.POINTER(_Report)
    lib.dravin_import_default_options.argtypes = [options_p]
    lib.dravin_import_default_options.restype = None
    lib.dravin_import_file.argtypes = [ctypes.c_char_p, ctypes.c_char_p, options_p, report_p,
                                       ctypes.c_char_p, ctypes.c_size_t]
    lib.dravin_import_file.restype = ctypes.c_int
    lib.dravin_import_memory.argtypes = [ctypes.c_char_p, ctypes.c_size_t, options_p,
                                         ctypes.POINTER(ctypes.c_void_p), ctypes.POINTER(ctypes.c_size_t),
                                         report_p, ctypes.c_char_p, ctypes.c_size_t]
    lib.dravin_import_memory.restype = ctypes.c_int
    lib.dravin_import_free.argtypes = [ctypes.c_void_p]
    lib.dravin_import_free.restype = None
    return lib


@functools.lru_cache(maxsize=None)
def available() -> bool:
    """Whether the package has the importer's library."""
    try:
        _lib()
    except OSError:
        return False
    return True


def _text(raw: bytes) -> str:
    return raw.decode("utf-8", "replace")


def _report(r: _Report, grid: Optional[bytes]) -> ImportReport:
    return ImportReport(
        format=_text(r.format), source_system=_text(r.source_system), target_system=_text(r.target_system),
        source_bytes=r.source_bytes, source_nodes=r.source_nodes, subgrids=r.subgrids,
        bounds=(r.west, r.south, r.east, r.north), subdivisions=r.subdivisions,
        natural_subdivisions=r.natural_subdivisions, exact_lattice=bool(r.exact_lattice),
        frame=(r.x_min, r.y_min, r.x_max, r.y_max), margin_cells=r.margin_cells, record_count=r.record_count,
        grid_bytes=r.grid_bytes, max_error_degrees=r.max_error_degrees, max_error_metres=r.max_error_metres,
        worst=(r.worst_x, r.worst_y), points_compared=r.points_compared, points_outside=r.points_outside,
        grid=grid)


def _write_whole(path: str, data: bytes) -> None:
    # Beside the target, renamed over it once whole.
    folder = os.path.dirname(os.path.abspath(path))
    fd, temporary = tempfile.mkstemp(dir=folder, prefix="." + os.path.basename(path) + ".")
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
            f.flush()
            os.fsync(f.fileno())
        os.replace(temporary, path)
    except BaseException:
        try:
            os.unlink(temporary)
        except OSError:
            pass
        raise


def import_grid(
    source: Source,
    out: Optional[PathLike] = None,
    *,
    subdivisions: Optional[int] = None,
    margin: Optional[int] = None,
    fill: str = "edge",
    gps: str = "source",
    max_records: Optional[int] = None,
    max_error_mm: float = 1.0,
) -> ImportReport:
    """Convert an NTv2 (.gsb) or GeoTIFF offset grid into a grid file.

    The grid reproduces PROJ's ``+proj=hgridshift`` on the source.  As it
    is made it is loaded through the library's checks and compared with the
    source at every node and cell centre; a grid further off than
    ``max_error_mm`` is not kept.  The options are those of ``dravin
    import``.  The import runs in this process, in one library call that
    lets go of the GIL.

    Parameters
    ----------
    source : str, os.PathLike, or bytes-like
        The source file, or its bytes.
    out : str or os.PathLike, optional
        The grid file to write, in place only once whole and measured;
        nothing is left there on failure.  Without it the grid's bytes come
        back in the report's ``grid``.
    subdivisions : int, optional
        S; by default the one that keeps every source node.
    margin : int, optional
        Cells beyond the source's extent on every side.
    fill : {"edge", "zero"}
        What the margin holds.
    gps : {"source", "target"}
        Which system of the source is GPS.
    max_records : int, optional
        Refuse grids of more records (by default a limit that grows with the
        source's nodes).
    max_error_mm : float, default 1.0
        The largest difference from the source the grid may have.

    Returns
    -------
    ImportReport

    Raises
    ------
    GridImportError
        When the source can't be imported as asked or a file can't be read
        or written.
    ValueError
        For an option out of range.
    """
    if fill not in _FILLS:
        raise ValueError(f"fill is 'edge' or 'zero', not {fill!r}")
    if gps not in _SIDES:
        raise ValueError(f"gps is 'source' or 'target', not {gps!r}")
    lib = _lib()
    options = _Options()
    lib.dravin_import_default_options(ctypes.byref(options))
    if subdivisions is not None:
        options.subdivisions = int(subdivisions)
    if margin is not None:
        options.margin_cells = int(margin)
    if max_records is not None:
        options.max_records = int(max_records)
    options.fill = _FILLS[fill]
    options.gps = _SIDES[gps]
    options.max_error_metres = float(max_error_mm) / 1000.0
    report = _Report()
    message = ctypes.create_string_buffer(1024)

    if isinstance(source, (bytes, bytearray, memoryview)):
        data = bytes(source)
        grid = ctypes.c_void_p()
        size = ctypes.c_size_t()
        status = lib.dravin_import_memory(data, len(data), ctypes.byref(options), ctypes.byref(grid),
                                          ctypes.byref(size), ctypes.byref(report), message, len(message))
        if status != OK:
            raise GridImportError(status, _text(message.value))
        try:
            grid_bytes = ctypes.string_at(grid, size.value)
        finally:
            lib.dravin_import_free(grid)
        if out is None:
            return _report(report, grid_bytes)
        _write_whole(os.fspath(out), grid_bytes)
        return _report(report, None)

    if out is None:
        with open(os.fspath(source), "rb") as f:
            return import_grid(f.read(), None, subdivisions=subdivisions, margin=margin, fill=fill, gps=gps,
                               max_records=max_records, max_error_mm=max_error_mm)
    status = lib.dravin_import_file(os.fsencode(source), os.fsencode(out), ctypes.byref(options),
                                    ctypes.byref(report), message, len(message))
    if status != OK:
        raise GridImportError(status, _text(message.value))
    return _report(report, None)
