"""The offsets picture and python -m dravin."""
import subprocess
import sys
from pathlib import Path

import matplotlib.image
import numpy as np
import pytest

import dravin
import dravin.plot
import grids
from conftest import DEMO_GRID


def _record_offsets_metres(path):
    """Lengths of the offsets of the records inside the accepted range, in
    metres, read from the file itself."""
    grid = dravin.Grid(path)
    r = grid.accepted_range
    raw = path.read_bytes()[128:]
    recs = np.frombuffer(raw[: len(raw) // 24 * 24], grids.RECORD)[: grid.record_count]
    x = recs["x"].astype(np.float64)
    y = recs["y"].astype(np.float64)
    keep = (x >= r.x_min) & (x <= r.x_max) & (y >= r.y_min) & (y <= r.y_max)
    east, north = dravin.plot.offset_metres(x[keep], y[keep], recs["mas_x"][keep], recs["mas_y"][keep])
    return np.hypot(east, north)


@pytest.mark.parametrize("name", ["demo", "s10_negative", "s1"])
def test_picture_has_its_size_and_the_grids_colour_range(name, grid_dir, tmp_path):
    path = DEMO_GRID if name == "demo" else grid_dir / f"{name}.grid"
    out = tmp_path / "offsets.png"
    drawn = dravin.plot.offsets(path, out, size=(800, 600))
    image = matplotlib.image.imread(out)
    assert image.shape[:2] == (600, 800)
    assert (drawn.width, drawn.height) == (800, 600)
    lengths = _record_offsets_metres(path)
    # Every sample line is drawn, so the range is the records' to within
    # what the lookup at a float32 position and the cosine of the latitude
    # between the lines change.
    assert lengths.max() * 0.99 <= drawn.vmax <= lengths.max() * 1.01
    assert 0 <= drawn.vmin <= lengths.min() * 1.01
    assert image[..., :3].std() > 0.1  # not a blank page


def _run(*args):
    return subprocess.run([sys.executable, "-m", "dravin", *args], capture_output=True, text=True)


def test_command_line_plot_and_info(tmp_path):
    out = tmp_path / "demo.png"
    run = _run("plot", str(DEMO_GRID), str(out), "--size", "640x480")
    assert run.returncode == 0, run.stderr
    assert matplotlib.image.imread(out).shape[:2] == (480, 640)

    run = _run("info", str(DEMO_GRID))
    assert run.returncode == 0
    lines = run.stdout.splitlines()
    assert lines[0] == f"file: {DEMO_GRID}" and lines[-1] == "ok"
    assert "subdivisions per degree (S): 4" in lines
    assert "accepted x range: 10 .. 13.75 degrees" in lines

    cut = tmp_path / "cut.grid"
    cut.write_bytes(DEMO_GRID.read_bytes()[:-24])
    run = _run("info", str(cut))
    assert run.returncode == 1 and run.stdout.splitlines()[-1].startswith("refused: ")
    run = _run("plot", str(cut), str(tmp_path / "cut.png"))
    assert run.returncode == 2 and "code 11" in run.stderr
    assert not (tmp_path / "cut.png").exists()


def test_picture_of_an_imported_grid_shows_only_its_defined_area(tmp_path):
    # The margin holds no data: with a margin of no shift, drawing it would
    # take the colour range down to 0 m, and BETA2007 shifts by 98 m and
    # more everywhere.
    source = "/usr/share/proj/BETA2007.gsb"
    if not hasattr(dravin, "import_grid") or not Path(source).exists():
        pytest.skip("needs the importer and proj-data's BETA2007.gsb")
    path = tmp_path / "beta.grid"
    dravin.import_grid(source, path, fill="zero")
    grid = dravin.Grid(path)
    drawn = dravin.plot.offsets(grid, tmp_path / "beta.png", size=(900, 900))
    a = grid.defined_area
    x, y = np.meshgrid(np.linspace(a.x_min, a.x_max, 331), np.linspace(a.y_min, a.y_max, 250))
    east, north = dravin.plot.offset_metres(x, y, *grid.to_mas(x, y))
    lengths = np.hypot(east, north)
    assert lengths.min() > 90
    assert lengths.min() * 0.99 <= drawn.vmin <= lengths.min() * 1.01
    assert lengths.max() * 0.99 <= drawn.vmax <= lengths.max() * 1.01
    assert matplotlib.image.imread(tmp_path / "beta.png").shape[:2] == (900, 900)
