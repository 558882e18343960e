"""Grid.export_geotiff and Grid.export_ntv2 through the grid library, read
by PROJ (pyproj) and by the importer; import_grid of a NADCON pair."""
import math
import struct
from pathlib import Path

import numpy as np
import pytest

import dravin

REPO = Path(__file__).resolve().parents[2]
DEMO_GRID = REPO / "data" / "demo.grid"
NTF = Path("/usr/share/proj/ntf_r93.gsb")  # Debian's proj-data


def inside_points(grid, n=2000, seed=20):
    r = grid.accepted_range
    rng = np.random.default_rng(seed)
    return rng.uniform(r.x_min, r.x_max, n), rng.uniform(r.y_min, r.y_max, n)


@pytest.mark.parametrize("export", ["export_geotiff", "export_ntv2"])
def test_export_converts_under_pyproj_as_the_grid(export, tmp_path):
    pyproj = pytest.importorskip("pyproj")
    grid = dravin.Grid(DEMO_GRID)
    out = tmp_path / ("demo.tif" if export == "export_geotiff" else "demo.gsb")
    getattr(grid, export)(out)
    x, y = inside_points(grid)
    mx, my = grid.to_mas(x, y)
    px, py = pyproj.Transformer.from_pipeline(f"+proj=hgridshift +grids={out}").transform(x, y)
    assert np.max(np.abs(mx - px)) <= 2e-10 and np.max(np.abs(my - py)) <= 2e-10


def test_geotiff_export_of_an_imported_grid_imports_back(tmp_path):
    if not NTF.exists():
        pytest.skip("proj-data's ntf_r93.gsb is not installed")
    grid_path = tmp_path / "ntf.grid"
    dravin.import_grid(NTF, grid_path)
    grid = dravin.Grid(grid_path)
    tif = tmp_path / "ntf.tif"
    grid.export_geotiff(tif)
    back = tmp_path / "back.grid"
    dravin.import_grid(tif, back)
    rng = np.random.default_rng(21)
    x, y = rng.uniform(-5.5, 10, 2000), rng.uniform(41, 52, 2000)
    a, b = grid.to_mas(x, y), dravin.Grid(back).to_mas(x, y)
    assert np.max(np.abs(a[0] - b[0])) <= 1e-10 and np.max(np.abs(a[1] - b[1])) <= 1e-10


def test_export_that_cannot_be_written_raises_with_the_reason(tmp_path):
    grid = dravin.Grid(DEMO_GRID)
    with pytest.raises(OSError, match="missing"):
        grid.export_geotiff(tmp_path / "missing" / "demo.tif")
    with pytest.raises(OSError):
        grid.export_ntv2(tmp_path)  # a folder, not a file
    assert list(tmp_path.iterdir()) == []


def nadcon_file(values, west, south, step, columns):
    head = b"NADCON EXTRACTED REGION".ljust(56) + b"NADGRD  "
    head += struct.pack("<3i5f", columns, len(values), 1, west, step, south, step, 0.0)
    out = head.ljust(4 * (columns + 1), b"\0")
    for row in values:
        out += struct.pack(f"<i{columns}f", 0, *row)
    return out


def test_import_grid_reads_a_nadcon_pair_by_either_name(tmp_path):
    west, south, step, columns, rows = -1.5, 45.0, 0.25, 24, 6
    lat = [[0.2 + 0.01 * i + 0.03 * math.sin(j) for i in range(columns)] for j in range(rows)]
    lon = [[1.5 - 0.02 * j + 0.01 * i for i in range(columns)] for j in range(rows)]  # positive west
    (tmp_path / "pair.las").write_bytes(nadcon_file(lat, west, south, step, columns))
    (tmp_path / "pair.los").write_bytes(nadcon_file(lon, west, south, step, columns))
    for name in ("pair.las", "pair.los"):
        out = tmp_path / (name + ".grid")
        dravin.import_grid(tmp_path / name, out)
        grid = dravin.Grid(out)
        # At the nodes: the node's shift, the longitude's sign turned.
        i, j = np.meshgrid(np.arange(columns), np.arange(rows))
        x, y = west + step * i.ravel(), south + step * j.ravel()
        mx, my = grid.to_mas(x, y)
        assert np.max(np.abs(my - (y + np.ravel(lat) / 3600))) <= 1e-9
        assert np.max(np.abs(mx - (x - np.ravel(lon) / 3600))) <= 1e-9
