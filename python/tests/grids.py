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


def records(layout: Layout) -> np.ndarray:
    """The samples row by row, x fastest; offsets of a few 1e-3 degrees,
    at random (seeded by S) so that every cell differs."""
    s = layout.s
    columns = (layout.x_max - layout.x_min) * s
    rows = (layout.y_max - layout.y_min) * s + (1 if layout.extra_row else 0)
    col, row = np.meshgrid(np.arange(columns), np.arange(rows))
    x = (layout.x_min + col.ravel() / s).astype(np.float32)
    y = (layout.y_min + row.ravel() / s).astype(np.float32)
    if layout.extra_row:
        x = np.append(x, np.float32(layout.x_min))
        y = np.append(y, np.float32(layout.y_max + 1 / s))
    rng = np.random.default_rng(s)
    out = np.empty(x.size, RECORD)
    out["x"], out["y"] = x, y
    out["mas_x"] = x.astype(np.float64) + rng.uniform(0.5e-3, 2e-3, x.size)
    out["mas_y"] = y.astype(np.float64) + rng.uniform(-2e-3, -0.5e-3, x.size)
    return out


def grid_bytes(layout: Layout) -> bytes:
    recs = records(layout)
    return header(layout.s, recs.size, layout.x_min, layout.x_max, layout.y_min,
                  layout.y_max) + recs.tobytes()


def write_grid(folder: Path, layout: Layout) -> Path:
    path = folder / f"{layout.name}.grid"
    path.write_bytes(grid_bytes(layout))
    return path
