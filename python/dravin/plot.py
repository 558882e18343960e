"""Pictures of what a grid does: its offsets as a colour map with arrows.

>>> import dravin.plot
>>> drawn = dravin.plot.offsets("data/demo.grid", "offsets.png")
>>> drawn.width, drawn.height, round(drawn.vmin), round(drawn.vmax)
(1200, 900, 116, 195)
"""
from __future__ import annotations

import math
import os
from typing import NamedTuple, Optional, Tuple, Union

import numpy as np
from matplotlib.backends.backend_agg import FigureCanvasAgg
from matplotlib.figure import Figure
from matplotlib.patches import Rectangle

from ._grids import GridLike, as_grid

__all__ = ["offsets", "OffsetsPlot", "offset_metres"]

# Metres per degree on a sphere of radius 6371 km, as `dravin info` gives them.
METRES_PER_DEGREE = 6371000.0 * math.pi / 180.0


class OffsetsPlot(NamedTuple):
    """What :func:`offsets` drew."""

    path: str
    width: int          # pixels
    height: int
    vmin: float         # the colour range, metres
    vmax: float


def offset_metres(x: np.ndarray, y: np.ndarray, mas_x: np.ndarray,
                  mas_y: np.ndarray) -> Tuple[np.ndarray, np.ndarray]:
    """The shift from (x, y) to (mas_x, mas_y) as metres east and north, on
    the sphere of radius 6371 km at each point's latitude."""
    east = (mas_x - x) * METRES_PER_DEGREE * np.cos(np.radians(y))
    north = (mas_y - y) * METRES_PER_DEGREE
    return east, north


def _axis(low: float, last: float, s: int) -> np.ndarray:
    # The sample lines of one axis inside the accepted range and the range's
    # last value: every k-th line where there are more than 600, each cell
    # cut into k parts where there are fewer than 300 (the lines stay in).
    count = int(math.floor((last - low) * s + 1e-9)) + 1
    if count > 600:
        values = low + np.arange(0, count, math.ceil(count / 600)) / s
    else:
        k = math.ceil(300 / count)
        values = low + np.arange(0, (count - 1) * k + 1) / (s * k)
    values = values[values <= last]
    if values[-1] < last:
        values = np.append(values, last)
    return values


def offsets(
    grid: GridLike,
    out: Union[str, "os.PathLike[str]"],
    *,
    size: Tuple[int, int] = (1200, 900),
    dpi: int = 100,
    arrows: int = 16,
    cmap: str = "viridis",
    title: Optional[str] = None,
) -> OffsetsPlot:
    """Draw a grid's offsets (GPS to Mas) into a PNG file.

    The offset's length in metres is a colour map over the accepted range,
    sampled on the grid's own 1/S-degree lines (every k-th where there are
    more than 600, and between them where there are fewer than 300), with a
    colour bar; arrows show its direction; the accepted range is outlined;
    the axes are in degrees, x the longitude.

    Parameters
    ----------
    grid : dravin.Grid or path
        The grid, or the path of a grid file.
    out : str or os.PathLike
        The PNG file to write.
    size : (int, int), default (1200, 900)
        Width and height of the picture, pixels.
    dpi : int, default 100
        Dots per inch (the size of the text against the picture).
    arrows : int, default 24
        About how many arrows along each axis.
    cmap : str, default "viridis"
        A matplotlib colour map.
    title : str, optional
        The title; by default the file's name.

    Returns
    -------
    OffsetsPlot
        The file, its size and the colour range in metres.
    """
    g = as_grid(grid)
    r = g.accepted_range
    s = g.subdivisions
    xs = _axis(r.x_min, r.x_max, s)
    ys = _axis(r.y_min, r.y_max, s)
    px, py = np.meshgrid(xs, ys)
    east, north = offset_metres(px, py, *g.to_mas(px, py))
    length = np.hypot(east, north)
    vmin, vmax = float(length.min()), float(length.max())

    width, height = size
    fig = Figure(figsize=(width / dpi, height / dpi), dpi=dpi)
    FigureCanvasAgg(fig)
    ax = fig.add_subplot()
    mesh = ax.pcolormesh(xs, ys, length, shading="nearest", cmap=cmap, vmin=vmin, vmax=vmax)
    fig.colorbar(mesh, ax=ax, label="offset, GPS to Mas (m)")

    kx = max(1, len(xs) // arrows)
    ky = max(1, len(ys) // arrows)
    ax.quiver(px[::ky, ::kx], py[::ky, ::kx], east[::ky, ::kx], north[::ky, ::kx],
              angles="uv", pivot="mid", color="white", edgecolor="black", linewidth=0.4,
              # the longest arrow nearly as long as the space between two
              scale_units="width", scale=vmax * arrows / 0.8 if vmax > 0 else None)

    ax.add_patch(Rectangle((r.x_min, r.y_min), r.x_max - r.x_min, r.y_max - r.y_min,
                           fill=False, edgecolor="red", linewidth=1.5, linestyle="--"))
    b = g.bounds
    margin = 0.03 * max(b.x_max - b.x_min, b.y_max - b.y_min)
    ax.set_xlim(b.x_min - margin, b.x_max + margin)
    ax.set_ylim(b.y_min - margin, b.y_max + margin)
    # Degrees of longitude shrink with the cosine of the latitude.
    ax.set_aspect(1.0 / max(0.05, math.cos(math.radians((b.y_min + b.y_max) / 2))))
    ax.set_xlabel("longitude, x (degrees)")
    ax.set_ylabel("latitude, y (degrees)")
    name = title if title is not None else os.path.basename(g.path or "grid")
    ax.set_title(f"{name}: S = {s}, offsets {vmin:.3g} to {vmax:.3g} m\n"
                 "arrows: direction, GPS to Mas; dashed red: the accepted range", fontsize="medium")
    path = os.fspath(out)
    fig.savefig(path, dpi=dpi)
    return OffsetsPlot(path, width, height, vmin, vmax)
