"""Everything the package raises or warns with, in one place.

DravinError is the base of the package's own exceptions.  A grid file that
can't be read raises a GridFileError, which is also an OSError (and a
FileNotFoundError, PermissionError or IsADirectoryError where it is one),
with the operating system's text:

>>> import errno
>>> import dravin
>>> try:
...     dravin.Grid("data/missing.grid")
... except FileNotFoundError as e:
...     print(e.errno == errno.ENOENT, e.strerror)
True No such file or directory
"""
from __future__ import annotations

import os
from typing import Any, Dict, Optional, Tuple, Type

from . import _native

__all__ = [
    "DravinError", "GridError", "GridFileError", "NotAGridError", "GridChangedError", "GridClosedError",
    "OutsideError", "GridImportError", "ConvergenceWarning",
]


class DravinError(Exception):
    """The base of every exception the package raises on its own."""


class GridError(DravinError):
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

    def __reduce__(self) -> Any:
        # Exceptions cross processes (Dask sends a task's back).
        return (type(self), (self.code, self.message, self.path))


class GridFileError(GridError, OSError):
    """A grid file could not be read: a GridError and an OSError.

    ``errno`` and ``strerror`` are the operating system's (``errno`` is None
    for a file that is not a regular file, such as a pipe or a device);
    ``filename`` is the path.  Raised as the matching subclass of OSError
    where there is one: FileNotFoundError, PermissionError,
    IsADirectoryError.
    """

    def __init__(self, code: int, message: str, path: Optional[str] = None,
                 os_errno: Optional[int] = None, strerror: Optional[str] = None) -> None:
        OSError.__init__(self, os_errno, strerror or message, path)
        self.code = code
        self.message = message
        self.path = path

    def __str__(self) -> str:
        text = self.message if self.strerror in (None, self.message) else f"{self.message}: {self.strerror}"
        return f"{self.path}: {text} (code {self.code})"

    def __reduce__(self) -> Any:
        return (file_error, (self.code, self.message, self.path, self.errno, self.strerror))


# GridFileError joined with the OSError subclass of each errno that has
# one (FileNotFoundError, PermissionError, ...), made on first use.
_JOINED: Dict[Type[OSError], Type[GridFileError]] = {}


def _joined(os_errno: Optional[int]) -> Type[GridFileError]:
    builtin = type(OSError(os_errno, "")) if os_errno is not None else OSError
    if builtin is OSError:
        return GridFileError
    cls = _JOINED.get(builtin)
    if cls is None:
        cls = type("Grid" + builtin.__name__, (GridFileError, builtin), {"__module__": __name__})
        _JOINED[builtin] = cls
    return cls


def file_error(code: int, message: str, path: Optional[str], os_errno: Optional[int],
               strerror: Optional[str] = None) -> GridFileError:
    """The GridFileError for an errno, of the OSError subclass that fits."""
    cls = _joined(os_errno)
    if strerror is None and os_errno is not None:
        strerror = os.strerror(os_errno)
    return cls(code, message, path, os_errno, strerror)


class NotAGridError(GridError):
    """The file is an offset grid of another format, which the importer
    reads: ``format`` is its name as the library gives it ("NTv2",
    "GeoTIFF", "NADCON", "NTv1" or "CTable2"); ``code`` and ``message`` are
    what the library said of it as a grid file."""

    def __init__(self, code: int, message: str, path: Optional[str], format: str) -> None:
        super().__init__(code, message, path)
        self.format = format

    def __str__(self) -> str:
        where = f"{self.path}: " if self.path is not None else ""
        return (f"{where}a source grid in {self.format} format: make a grid of it with dravin.import_grid "
                "(or dravin import)")

    def __reduce__(self) -> Any:
        return (type(self), (self.code, self.message, self.path, self.format))


class GridChangedError(DravinError, RuntimeError):
    """A grid file is no longer the grid something was made with: an
    unpickled grid's file, or the file of a Dask job's grid, now holds other
    bytes (another grid of the same name, or the file was rewritten)."""

    PICKLED = ("not the grid that was pickled (the file's contents differ); "
               "copy the same file there, or pickle a grid opened from bytes")

    def __init__(self, path: str, reason: str = PICKLED) -> None:
        super().__init__(path, reason)
        self.path = path
        self.reason = reason

    def __str__(self) -> str:
        return f"{self.path}: {self.reason}"

    def __reduce__(self) -> Any:
        return (type(self), (self.path, self.reason))


class GridClosedError(DravinError, ValueError):
    """A call on a grid after its close() began."""


class OutsideError(DravinError, ValueError):
    """A point lies outside the area a grid defines, and ``outside="raise"``
    was asked for.

    Attributes
    ----------
    count : int
        How many points of the call lie outside.
    index : tuple of int
        The index of the first of them in the broadcast shape.
    point : (float, float)
        Its x and y.
    """

    def __init__(self, count: int, index: Tuple[int, ...], point: Tuple[float, float]) -> None:
        super().__init__(count, index, point)
        self.count = count
        self.index = index
        self.point = point

    def __str__(self) -> str:
        x, y = self.point
        return (f"{self.count} point(s) outside the grid's defined area, the first at index "
                f"{self.index}: x {x!r}, y {y!r}")


class GridImportError(DravinError):
    """The importer refused the source or could not read or write a file.

    ``status`` is the code of dravin_import.h, ``code`` the status of the
    library's one list it stands for (dravin_common.h), ``refused`` true
    for a source read and refused for what it holds, one that can't be
    imported as asked; ``message`` is the importer's own text."""

    def __init__(self, status: int, message: str) -> None:
        super().__init__(status, message)
        self.status = status
        self.code = _native.import_status(status)
        self.message = message

    @property
    def refused(self) -> bool:
        return bool(_native.status_flags(self.code) & _native.STATUS_REFUSED)

    def __str__(self) -> str:
        return self.message


class ConvergenceWarning(RuntimeWarning):
    """Some points of an exact inverse did not converge; they are NaN."""
