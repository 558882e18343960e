"""dravin.import_grid: offset grids made by other software (NTv2, GeoTIFF)
as grid files, through the importer's one library call (libDravinImport,
dravin_import.h), in this process."""
from __future__ import annotations

import os
import tempfile
from dataclasses import dataclass
from typing import Optional, Union

from . import _native
from .exceptions import GridImportError

__all__ = ["import_grid", "GridImportError", "ImportReport"]

PathLike = Union[str, "os.PathLike[str]"]
Source = Union[PathLike, bytes, bytearray, memoryview]

_FILLS = {"taper": _native.IMPORT_FILL_TAPER, "edge": _native.IMPORT_FILL_EDGE,
          "zero": _native.IMPORT_FILL_ZERO}
_SIDES = {"source": _native.IMPORT_GPS_SOURCE, "target": _native.IMPORT_GPS_TARGET}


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
    margin_cells: int       # of them, hold_cells hold the edge's value before the taper
    hold_cells: int
    record_count: int
    grid_bytes: int
    max_error_degrees: float
    max_error_metres: float
    worst: tuple            # (x, y) where the difference is largest
    points_compared: int
    points_outside: int
    set_members: int        # 0: one grid; else a grid set of this many members, one a subgrid
    source_epsg: int        # the EPSG codes of source_system and target_system the grid records, 0: none
    target_epsg: int
    grid: Optional[bytes] = None

    def __str__(self) -> str:
        lattice = "every source node a sample" if self.exact_lattice else "resampled between the source's nodes"
        return (f"{self.format}, {self.subgrids} subgrid(s), S={self.subdivisions} ({lattice}), "
                f"{self.record_count} records; fidelity: largest difference from the source "
                f"{self.max_error_degrees:.3g} degrees ({self.max_error_metres * 1000:.3g} mm) over "
                f"{self.points_compared} nodes and cell centres")


def _report(r: dict, grid: Optional[bytes]) -> ImportReport:
    return ImportReport(
        format=r["format"], source_system=r["source_system"], target_system=r["target_system"],
        source_bytes=r["source_bytes"], source_nodes=r["source_nodes"], subgrids=r["subgrids"],
        bounds=(r["west"], r["south"], r["east"], r["north"]), subdivisions=r["subdivisions"],
        natural_subdivisions=r["natural_subdivisions"], exact_lattice=bool(r["exact_lattice"]),
        frame=(r["x_min"], r["y_min"], r["x_max"], r["y_max"]), margin_cells=r["margin_cells"],
        hold_cells=r["hold_cells"], record_count=r["record_count"], grid_bytes=r["grid_bytes"],
        max_error_degrees=r["max_error_degrees"], max_error_metres=r["max_error_metres"],
        worst=(r["worst_x"], r["worst_y"]), points_compared=r["points_compared"],
        points_outside=r["points_outside"], set_members=r["set_members"],
        source_epsg=r["source_epsg"], target_epsg=r["target_epsg"], grid=grid)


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
    fill: Optional[str] = None,
    gps: Optional[str] = None,
    max_records: Optional[int] = None,
    max_error_mm: Optional[float] = None,
    gps_epsg: Optional[int] = None,
    mas_epsg: Optional[int] = None,
) -> ImportReport:
    """Convert an NTv2 (.gsb), GeoTIFF or NADCON offset grid into a grid file.

    The grid reproduces PROJ's ``+proj=hgridshift`` on the source.  As it
    is made it is loaded through the library's checks and compared with the
    source at every node and cell centre; a grid further off than
    ``max_error_mm`` is not kept.  The options are those of ``dravin
    import``, and an option left out has the library's default, as there.
    The import runs in this process, in one library call that lets go of
    the GIL.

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
    fill : {"taper", "edge", "zero"}, optional
        What the margin holds: by default the nearest edge's shift, tapering
        to none at the margin's end ("taper"); "edge" holds the edge's
        shift over the whole margin, "zero" no shift.
    gps : {"source", "target"}, optional
        Which system of the source is GPS (by default its source system).
    max_records : int, optional
        Refuse grids of more records (by default a limit that grows with the
        source's nodes).
    max_error_mm : float, optional
        The largest difference from the source the grid may have (by
        default 1 mm).
    gps_epsg, mas_epsg : int, optional
        The EPSG codes of the GPS and the Mas system, which the grid
        records; by default the source's, else, for a source read from a
        file, those PROJ's database gives for its file name.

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
    if fill is not None and fill not in _FILLS:
        raise ValueError(f"fill is 'taper', 'edge' or 'zero', not {fill!r}")
    if gps is not None and gps not in _SIDES:
        raise ValueError(f"gps is 'source' or 'target', not {gps!r}")
    # Only what the caller gave; the library fills in the rest.
    options = dict(subdivisions=subdivisions, margin_cells=margin, max_records=max_records,
                   fill=None if fill is None else _FILLS[fill], gps=None if gps is None else _SIDES[gps],
                   max_error_metres=None if max_error_mm is None else float(max_error_mm) / 1000.0,
                   gps_epsg=gps_epsg, mas_epsg=mas_epsg)

    if isinstance(source, (bytes, bytearray, memoryview)):
        status, message, report, grid_bytes = _native.import_memory(source, **options)
        _check(status, message)
        if out is None:
            return _report(report, grid_bytes)
        _write_whole(os.fspath(out), grid_bytes)
        return _report(report, None)

    if out is None:
        with open(os.fspath(source), "rb") as f:
            return import_grid(f.read(), None, subdivisions=subdivisions, margin=margin, fill=fill, gps=gps,
                               max_records=max_records, max_error_mm=max_error_mm, gps_epsg=gps_epsg,
                               mas_epsg=mas_epsg)
    status, message, report, _ = _native.import_file(os.fsencode(source), os.fsencode(out), **options)
    _check(status, message)
    return _report(report, None)


def _check(status: int, message: str) -> None:
    code = _native.import_status(status)
    if code == _native.OK:
        return
    if _native.status_flags(code) & _native.STATUS_ARGUMENT:
        raise ValueError(message)
    raise GridImportError(status, message)
