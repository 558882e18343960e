"""Grid files for the tests, written byte by byte as the file format has
them: a 128-byte big-endian header, then 24-byte records."""
from __future__ import annotations

import struct
from pathlib import Path
from typing import NamedTuple

import numpy as np

RECORD = np.dtype([("x", ">f4"), ("y", ">f4"), ("mas_x", ">f8"), ("mas_y", ">f8")])


class Layout(NamedTuple):
    name: str
    s: int
    x_min: int
    x_max: int
    y_min: int
    y_max: int
    extra_row: bool = True


# The suite's grids: S = 1, 3, 4 and 10, on both sides of zero, and one
# without the extra row the upper edges read.
LAYOUTS = [
    Layout("s1", 1, 2, 6, 40, 43),
    Layout("s3_negative", 3, -3, 2, -2, 1),
    Layout("s4", 4, 10, 14, 50, 53),
    Layout("s4_no_extra_row", 4, 10, 14, 50, 53, extra_row=False),
    Layout("s10_negative", 10, -2, 1, -46, -44),
]


def header(s: int, count: int, x_min: int, x_max: int, y_min: int, y_max: int) -> bytes:
    return struct.pack(">iqiiii", s, count, x_min, x_max, y_min, y_max).ljust(128, b"\0")


def smooth_offsets(x: np.ndarray, y: np.ndarray):
    """The offsets of the C benchmarks' grids, degrees."""
    return (2.5e-4 + 1.0e-4 * np.sin(0.9 * x + 0.4 * y),
            -1.5e-4 + 0.8e-4 * np.cos(0.5 * x - 1.1 * y))


def records(layout: Layout, offsets=None) -> np.ndarray:
    """The samples row by row, x fastest.  The offsets are offsets(x, y)
    in degrees; by default a few 1e-3 degrees at random (seeded by S), so
    that every cell differs."""
    s = layout.s
    columns = (layout.x_max - layout.x_min) * s
    rows = (layout.y_max - layout.y_min) * s + (1 if layout.extra_row else 0)
    col, row = np.meshgrid(np.arange(columns), np.arange(rows))
    x = (layout.x_min + col.ravel() / s).astype(np.float32)
    y = (layout.y_min + row.ravel() / s).astype(np.float32)
    if layout.extra_row:
        x = np.append(x, np.float32(layout.x_min))
        y = np.append(y, np.float32(layout.y_max + 1 / s))
    x64, y64 = x.astype(np.float64), y.astype(np.float64)
    if offsets is None:
        rng = np.random.default_rng(s)
        dx, dy = rng.uniform(0.5e-3, 2e-3, x.size), rng.uniform(-2e-3, -0.5e-3, x.size)
    else:
        dx, dy = offsets(x64, y64)
    out = np.empty(x.size, RECORD)
    out["x"], out["y"] = x, y
    out["mas_x"] = x64 + dx
    out["mas_y"] = y64 + dy
    return out


def grid_bytes(layout: Layout, offsets=None) -> bytes:
    recs = records(layout, offsets)
    return header(layout.s, recs.size, layout.x_min, layout.x_max, layout.y_min,
                  layout.y_max) + recs.tobytes()


def write_grid(folder: Path, layout: Layout, offsets=None) -> Path:
    path = folder / f"{layout.name}.grid"
    path.write_bytes(grid_bytes(layout, offsets))
    return path
