"""dravin.import_grid: offset grids made by other software (NTv2, GeoTIFF)
as grid files, through the `dravin import` command of the package's tool."""
from __future__ import annotations

import functools
import os
import subprocess
from typing import Optional, Union

from .__main__ import tool_path
from .exceptions import GridImportError

__all__ = ["import_grid", "GridImportError", "available"]

PathLike = Union[str, "os.PathLike[str]"]


@functools.lru_cache(maxsize=None)
def available() -> bool:
    """Whether the package's tool has the importer."""
    try:
        run = subprocess.run([tool_path(), "import", "--help"], capture_output=True)
    except OSError:
        return False
    return run.returncode == 0


def import_grid(
    source: PathLike,
    out: PathLike,
    *,
    subdivisions: Optional[int] = None,
    margin: Optional[int] = None,
    fill: str = "edge",
    gps: str = "source",
    max_records: Optional[int] = None,
) -> str:
    """Convert an NTv2 (.gsb) or GeoTIFF offset grid into a grid file.

    The grid reproduces PROJ's ``+proj=hgridshift`` on the source; after
    writing, the importer loads it and measures how far it departs from the
    source.  The options are those of ``dravin import`` (see
    ``dravin import --help``).

    Parameters
    ----------
    source : str or os.PathLike
        The NTv2 or GeoTIFF file.
    out : str or os.PathLike
        The grid file to write; nothing is left there on failure.
    subdivisions : int, optional
        S; by default the one that keeps every source node.
    margin : int, optional
        Cells beyond the source's extent on every side.
    fill : {"edge", "zero"}
        What the margin holds.
    gps : {"source", "target"}
        Which system of the source is GPS.
    max_records : int, optional
        Refuse grids of more records.

    Returns
    -------
    str
        The importer's report (sizes, S, its fidelity).

    Raises
    ------
    GridImportError
        When the source can't be imported or a file can't be read or written.
    """
    options = []
    if subdivisions is not None:
        options += ["--subdivisions", str(int(subdivisions))]
    if margin is not None:
        options += ["--margin", str(int(margin))]
    if max_records is not None:
        options += ["--max-records", str(int(max_records))]
    options += ["--fill", fill, "--gps", gps]
    run = subprocess.run([tool_path(), "import", *options, "--", os.fspath(source), os.fspath(out)],
                         capture_output=True, text=True)
    if run.returncode != 0:
        raise GridImportError(run.returncode, (run.stderr or run.stdout).strip())
    return run.stdout
