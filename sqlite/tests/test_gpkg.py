"""A GeoPackage made by GDAL, converted by the sqlite3 shell, by Python's
sqlite3 and by ogr2ogr through the extension, and held to the bits the grid
API gives for the same points (grid_points): points, lines, polygons with
holes, the multi-geometries and collections, in 2D, Z, M and ZM; NULL and
EMPTY rows kept; the R-tree, the blobs' envelopes and the layer extent
made again.

    DRAVIN_BUILD=build-tests python3 -m pytest -q sqlite/tests
"""
from __future__ import annotations

import os
import shutil
import sqlite3
import struct
import subprocess
from pathlib import Path

import pytest
from osgeo import ogr, osr

ogr.UseExceptions()

REPO = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("DRAVIN_BUILD", REPO / "build")).resolve()
MODULE = BUILD / "sqlite" / "dravin_sqlite.so"
GRID_POINTS = BUILD / "sqlite" / "tests" / "dravin_sqlite_grid_points"
GRID = str(REPO / "data" / "demo.grid")

# Each shape's vertices by number; rings close on their first vertex.
SHAPES = [
    ("POINT{d} ({0})", 1),
    ("LINESTRING{d} ({0}, {1}, {2})", 3),
    ("POLYGON{d} (({0}, {1}, {2}, {0}), ({3}, {4}, {5}, {3}))", 6),
    ("MULTIPOINT{d} (({0}), ({1}))", 2),
    ("MULTILINESTRING{d} (({0}, {1}), ({2}, {3}, {4}))", 5),
    ("MULTIPOLYGON{d} ((({0}, {1}, {2}, {0})), (({3}, {4}, {5}, {3})))", 6),
    ("GEOMETRYCOLLECTION{d} (POINT{d} ({0}), LINESTRING{d} ({1}, {2}), POLYGON{d} (({3}, {4}, {5}, {3})))", 6),
]
LAYERS = {"shapes": "", "shapes_z": " Z", "shapes_m": " M", "shapes_zm": " ZM"}


def _vertex(i: int, dims: str) -> str:
    # Inside the demo grid, every ninth beyond it (passes through).
    x = 10.2 + (i * 0.37) % 3.4 + (4 if i % 9 == 8 else 0)
    y = 50.1 + (i * 0.23) % 2.5
    extra = {"": [], " Z": [100 + i], " M": [i / 4], " ZM": [100 + i, i / 4]}[dims]
    return " ".join(repr(v) for v in [x, y, *extra])


def _wkts(dims: str):
    n = 0
    for shape, count in SHAPES:
        yield shape.format(*(_vertex(n + k, dims) for k in range(count)), d=dims)
        n += count


@pytest.fixture(scope="module")
def source(tmp_path_factory) -> Path:
    if not MODULE.exists() or not GRID_POINTS.exists():
        pytest.fail(f"build the extension and its tests first ({MODULE}, {GRID_POINTS})")
    path = tmp_path_factory.mktemp("gpkg") / "in.gpkg"
    ds = ogr.GetDriverByName("GPKG").CreateDataSource(str(path))
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(4326)
    for layer_name, dims in LAYERS.items():
        kind = {"": ogr.wkbUnknown, " Z": ogr.wkbUnknown + 1000, " M": ogr.wkbUnknown + 2000,
                " ZM": ogr.wkbUnknown + 3000}[dims]
        layer = ds.CreateLayer(layer_name, srs, kind)
        for wkt in [*_wkts(dims), None, "POINT" + dims + " EMPTY"]:
            feature = ogr.Feature(layer.GetLayerDefn())
            if wkt is not None:
                feature.SetGeometry(ogr.CreateGeometryFromWkt(wkt))
            layer.CreateFeature(feature)
    ds = None
    return path


def _leaves(g):
    if g.GetGeometryCount() == 0:
        yield g
    for i in range(g.GetGeometryCount()):
        yield from _leaves(g.GetGeometryRef(i))


def _features(path: Path, layer_name: str):
    """Per feature: its type name and its vertices (x, y, z, m), or None."""
    ds = ogr.Open(str(path))
    out = {}
    for f in ds.GetLayerByName(layer_name):
        g = f.GetGeometryRef()
        if g is None:
            out[f.GetFID()] = None
            continue
        vertices = []
        for leaf in _leaves(g):
            for i in range(leaf.GetPointCount()):
                vertices.append((leaf.GetX(i), leaf.GetY(i), leaf.GetZ(i), leaf.GetM(i)))
        out[f.GetFID()] = (g.GetGeometryName(), g.IsEmpty(), g.Is3D(), g.IsMeasured(), vertices)
    return out


def _grid_api(points, direction: int):
    text = "".join(f"{x!r} {y!r}\n" for x, y in points)
    run = subprocess.run([str(GRID_POINTS), GRID, str(direction)], input=text, capture_output=True, text=True,
                         check=True)
    return [tuple(float.fromhex(v) for v in line.split()) for line in run.stdout.splitlines()]


def _check(source: Path, converted: Path, layer_name: str, direction: int = 0, empty_to_null: bool = False):
    before, after = _features(source, layer_name), _features(converted, layer_name)
    assert sorted(before) == sorted(after)
    moved = 0
    for fid, was in before.items():
        now = after[fid]
        if empty_to_null and was is not None and was[1] and now is None:
            continue
        if was is None or was[1]:
            assert now == was if was is None else now[:4] == was[:4], f"{layer_name} {fid}: NULL or EMPTY changed"
            continue
        assert now[:4] == was[:4], f"{layer_name} {fid}: kind or dimensions changed"
        want = _grid_api([(v[0], v[1]) for v in was[4]], direction)
        assert [(v[0], v[1]) for v in now[4]] == want, f"{layer_name} {fid}: not the grid API's bits"
        assert [(v[2], v[3]) for v in now[4]] == [(v[2], v[3]) for v in was[4]], f"{layer_name} {fid}: Z or M"
        moved += sum(1 for a, b in zip(was[4], now[4]) if a[:2] != b[:2])
    assert moved > 0


def _envelopes_and_index(path: Path, layer_name: str):
    """Each blob's envelope is its vertices' box, the R-tree holds it, and
    gpkg_contents holds the layer's."""
    db = sqlite3.connect(path)
    boxes = []
    for fid, blob in db.execute(f'SELECT fid, geom FROM "{layer_name}"'):
        if blob is None:
            continue
        flags = blob[3]
        little = "<" if flags & 1 else ">"
        code = (flags >> 1) & 7
        g = ogr.CreateGeometryFromWkb(bytes(blob[8 + [0, 32, 48, 48, 64][code]:]))
        if g.IsEmpty():
            assert db.execute(f'SELECT count(*) FROM "rtree_{layer_name}_geom" WHERE id = ?', (fid,)).fetchone()[0] == 0
            continue
        xs = [leaf.GetX(i) for leaf in _leaves(g) for i in range(leaf.GetPointCount())]
        ys = [leaf.GetY(i) for leaf in _leaves(g) for i in range(leaf.GetPointCount())]
        box = (min(xs), max(xs), min(ys), max(ys))
        boxes.append(box)
        if code:
            assert struct.unpack(little + "4d", blob[8:40]) == box, f"{layer_name} {fid}: envelope"
        # The R-tree keeps floats, rounded outwards.
        r = db.execute(f'SELECT minx, maxx, miny, maxy FROM "rtree_{layer_name}_geom" WHERE id = ?',
                       (fid,)).fetchone()
        assert r is not None and r[0] <= box[0] and r[1] >= box[1] and r[2] <= box[2] and r[3] >= box[3]
        assert max(abs(a - b) for a, b in zip(r, box)) < 1e-5, f"{layer_name} {fid}: R-tree not updated"
    extent = db.execute("SELECT min_x, max_x, min_y, max_y FROM gpkg_contents WHERE table_name = ?",
                        (layer_name,)).fetchone()
    assert extent == (min(b[0] for b in boxes), max(b[1] for b in boxes), min(b[2] for b in boxes),
                      max(b[3] for b in boxes))
    db.close()


def test_sqlite3_shell_converts_a_geopackage_in_place(source, tmp_path):
    shutil.which("sqlite3") or pytest.fail("the sqlite3 shell is not installed")
    copy = tmp_path / "shell.gpkg"
    shutil.copy(source, copy)
    script = f".bail on\n.load {MODULE}\n" + "".join(
        f"UPDATE {name} SET geom = dravin_to_mas(geom, '{GRID}');\nSELECT dravin_gpkg_extent('{name}');\n"
        for name in LAYERS)
    run = subprocess.run(["sqlite3", str(copy)], input=script, capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    assert run.stdout.split() == [str(len(SHAPES))] * len(LAYERS)  # NULL and EMPTY are not measured
    for name in LAYERS:
        _check(source, copy, name)
        _envelopes_and_index(copy, name)


def test_python_sqlite3_converts_and_back_exactly(source, tmp_path):
    copy = tmp_path / "python.gpkg"
    shutil.copy(source, copy)
    db = sqlite3.connect(copy)
    db.enable_load_extension(True)
    db.load_extension(str(MODULE))
    db.enable_load_extension(False)
    with db:
        for name in LAYERS:
            db.execute(f"UPDATE {name} SET geom = dravin_to_mas(geom, ?)", (GRID,))
            db.execute("SELECT dravin_gpkg_extent(?)", (name,))
    for name in LAYERS:
        _check(source, copy, name)
        _envelopes_and_index(copy, name)
    # And back: the exact inverse by default.
    back = tmp_path / "back.gpkg"
    shutil.copy(copy, back)
    db.close()
    db = sqlite3.connect(back)
    db.enable_load_extension(True)
    db.load_extension(str(MODULE))
    with db:
        db.execute("UPDATE shapes_zm SET geom = dravin_to_gps(geom, ?)", (GRID,))
    db.close()
    _check(copy, back, "shapes_zm", direction=2)


def test_ogr2ogr_converts_a_layer_through_its_sql(source, tmp_path):
    out = tmp_path / "ogr.gpkg"
    env = dict(os.environ, OGR_SQLITE_LOAD_EXTENSIONS=str(MODULE))
    for i, name in enumerate(LAYERS):
        run = subprocess.run(
            ["ogr2ogr", "-f", "GPKG", *(["-update"] if i else []), str(out), str(source), "-nln", name,
             "-nlt", {"": "GEOMETRY", " Z": "GEOMETRYZ", " M": "GEOMETRYM", " ZM": "GEOMETRYZM"}[LAYERS[name]],
             "-sql", f"SELECT fid, dravin_to_mas(geom, '{GRID}') AS geom FROM {name}"],
            env=env, capture_output=True, text=True)
        assert run.returncode == 0, run.stderr
    for name in LAYERS:
        # ogr2ogr writes an EMPTY geometry that comes from an expression as
        # NULL (GDAL's doing: the function returns the blob as it was, and a
        # plain "SELECT fid, geom" keeps it EMPTY).
        _check(source, out, name, empty_to_null=True)
