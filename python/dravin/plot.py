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
from .grid import Bounds, Grid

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


def data_area(grid: Grid) -> Bounds:
    """Where a grid holds data: its defined area within the accepted range,
    or the accepted range of a grid without one."""
    r = grid.accepted_range
    a = grid.defined_area
    if a is None:
        return r
    return Bounds(max(a.x_min, r.x_min), max(a.y_min, r.y_min),
                  min(a.x_max, r.x_max), min(a.y_max, r.y_max))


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

    The offset's length in metres is a colour map over the area the grid
    defines (the accepted range for a grid without a defined area), sampled
    on the grid's own 1/S-degree lines (every k-th where there are more than
    600, and between them where there are fewer than 300), with a colour
    bar; arrows show its direction; the area is outlined, and the frame of
    an imported grid too, its margin left blank; the axes are in degrees,
    x the longitude.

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
    arrows : int, default 16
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
    area = data_area(g)
    s = g.subdivisions
    xs = _axis(area.x_min, area.x_max, s)
    ys = _axis(area.y_min, area.y_max, s)
    px, py = np.meshgrid(xs, ys)
    east, north = offset_metres(px, py, *g.to_mas(px, py))
    length = np.hypot(east, north)
    vmin, vmax = float(length.min()), float(length.max())

    width, height = size
    fig = Figure(figsize=(width / dpi, height / dpi), dpi=dpi)
    FigureCanvasAgg(fig)
    ax = fig.add_subplot()
    mesh = ax.pcolormesh(xs, ys, length, shading="nearest", cmap=cmap, vmin=vmin, vmax=vmax)
    # Nothing beyond the area: the margin of an imported grid is no data.
    mesh.set_clip_path(Rectangle((area.x_min, area.y_min), area.x_max - area.x_min,
                                 area.y_max - area.y_min, transform=ax.transData))
    fig.colorbar(mesh, ax=ax, label="offset, GPS to Mas (m)")

    kx = max(1, len(xs) // arrows)
    ky = max(1, len(ys) // arrows)
    ax.quiver(px[::ky, ::kx], py[::ky, ::kx], east[::ky, ::kx], north[::ky, ::kx],
              angles="uv", pivot="mid", color="white", edgecolor="black", linewidth=0.4,
              # the longest arrow nearly as long as the space between two
              scale_units="width", scale=vmax * arrows / 0.8 if vmax > 0 else None)

    b = g.bounds
    outlined = "dashed red: the defined area" if g.defined_area is not None else \
        "dashed red: the accepted range"
    if g.defined_area is not None:
        ax.add_patch(Rectangle((b.x_min, b.y_min), b.x_max - b.x_min, b.y_max - b.y_min,
                               fill=False, edgecolor="grey", linewidth=1.0))
        outlined += "; grey: the frame (its margin holds no data)"
    ax.add_patch(Rectangle((area.x_min, area.y_min), area.x_max - area.x_min,
                           area.y_max - area.y_min,
                           fill=False, edgecolor="red", linewidth=1.5, linestyle="--"))
    margin = 0.03 * max(b.x_max - b.x_min, b.y_max - b.y_min)
    ax.set_xlim(b.x_min - margin, b.x_max + margin)
    ax.set_ylim(b.y_min - margin, b.y_max + margin)
    # Degrees of longitude shrink with the cosine of the latitude.
    ax.set_aspect(1.0 / max(0.05, math.cos(math.radians((b.y_min + b.y_max) / 2))))
    ax.set_xlabel("longitude, x (degrees)")
    ax.set_ylabel("latitude, y (degrees)")
    name = title if title is not None else os.path.basename(g.path or "grid")
    ax.set_title(f"{name}: S = {s}, offsets {vmin:.3g} to {vmax:.3g} m\n"
                 f"arrows: direction, GPS to Mas; {outlined}", fontsize="medium")
    path = os.fspath(out)
    fig.savefig(path, dpi=dpi)
    return OffsetsPlot(path, width, height, vmin, vmax)
