"""Imported grids keep to their source's extent: every proj-data NTv2 grid
imported with defaults, against pyproj inside and unchanged outside; the
outside= marks; contains agreeing with the conversions."""
from __future__ import annotations

import math
from pathlib import Path

import numpy as np
import pandas as pd
import pytest

import dravin
import dravin.pandas
from conftest import DEMO_GRID, same_bits

PROJ_DATA = Path("/usr/share/proj")
SOURCES = sorted(PROJ_DATA.glob("*.gsb"))


class _Imported(dict):
    """Grid files imported from proj-data on first use, by source name."""

    def __init__(self, folder: Path) -> None:
        super().__init__()
        self.folder = folder

    def __missing__(self, name: str) -> Path:
        out = self.folder / (Path(name).stem + ".grid")
        dravin.import_grid(PROJ_DATA / name, out)
        self[name] = out
        return out


@pytest.fixture(scope="module")
def imported(tmp_path_factory):
    if not hasattr(dravin, "import_grid"):
        pytest.skip("the package's build has no importer")
    if not SOURCES:
        pytest.skip("proj-data's NTv2 grids are not installed")
    return _Imported(tmp_path_factory.mktemp("imported"))


def _pyproj_shift(source: Path):
    pyproj = pytest.importorskip("pyproj")
    return pyproj.Transformer.from_pipeline(
        "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad"
        f" +step +proj=hgridshift +grids={source}"
        " +step +proj=unitconvert +xy_in=rad +xy_out=deg")


def _probe(grid: dravin.Grid, count: int = 20000):
    """Points over the whole frame and a little beyond, with a band of
    them on each edge of the defined area."""
    rng = np.random.default_rng(18)
    b, a = grid.bounds, grid.defined_area
    x = rng.uniform(b.x_min - 0.5, b.x_max + 0.5, count)
    y = rng.uniform(b.y_min - 0.5, b.y_max + 0.5, count)
    t = rng.uniform(0, 1, 400)
    ex = np.concatenate([np.full(100, a.x_min), np.full(100, a.x_max), a.x_min + t[:200] * (a.x_max - a.x_min)])
    ey = np.concatenate([a.y_min + t[200:] * (a.y_max - a.y_min), np.full(100, a.y_min), np.full(100, a.y_max)])
    return np.concatenate([x, ex]), np.concatenate([y, ey])


@pytest.mark.parametrize("name", [s.name for s in SOURCES])
def test_imported_grid_keeps_to_its_source(imported, name):
    # The acceptance: nothing 0.02 degrees or more outside the
    # source's extent is shifted, the marks count exactly those outside,
    # and inside the answers are PROJ's.
    grid = dravin.Grid(imported[name])
    a = grid.defined_area
    assert a is not None and grid.gps_system and grid.mas_system
    x, y = _probe(grid)
    mx, my = grid.to_mas(x, y)
    inside = grid.contains(x, y)
    far = (x < a.x_min - 0.02) | (x > a.x_max + 0.02) | (y < a.y_min - 0.02) | (y > a.y_max + 0.02)
    assert far.sum() > 1000 and not (inside & far).any()
    assert same_bits(mx[~inside], x[~inside]) and same_bits(my[~inside], y[~inside])
    # contains is exactly where the point moved.
    moved = (mx != x) | (my != y)
    assert not (moved & ~inside).any()
    nx, ny = grid.to_mas(x, y, outside="nan")
    assert np.isnan(nx).sum() == np.isnan(ny).sum() == (~inside).sum()
    assert same_bits(nx[inside], mx[inside])
    px, py = _pyproj_shift(PROJ_DATA / name).transform(x[inside], y[inside])
    assert np.max(np.abs(mx[inside] - px)) < 5e-9 and np.max(np.abs(my[inside] - py)) < 5e-9


def test_outside_raise_names_the_first_point(imported):
    grid = dravin.Grid(imported["BETA2007.gsb"])
    x = np.array([[10.0, 10.0], [10.0, 30.0]])
    y = np.array([[50.0, 46.05], [50.0, 50.0]])
    with pytest.raises(dravin.OutsideError) as caught:
        grid.to_mas(x, y, outside="raise")
    e = caught.value
    assert (e.count, e.index, e.point) == (2, (0, 1), (10.0, 46.05))
    assert isinstance(e, ValueError)
    # NaN is no point: never raised for, and it comes back as it was.
    gx, gy = grid.to_mas([np.nan, 10.0], [50.0, np.nan], outside="raise")
    assert np.isnan(gx[0]) and gy[0] == 50.0 and gx[1] == 10.0 and np.isnan(gy[1])
    # The exact inverse too.
    mx, my = grid.to_mas(10.0, 50.0)
    with pytest.raises(dravin.OutsideError):
        grid.to_gps([mx, 10.0], [my, 46.05], exact=True, outside="raise")
    gx, gy = grid.to_gps([mx, 10.0], [my, 46.05], exact=True, outside="nan")
    assert abs(gx[0] - 10.0) < 1e-9 and abs(gy[0] - 50.0) < 1e-9 and np.isnan(gx[1])


def test_point_on_the_edge_is_inside(imported):
    # PROJ takes a point written to eight decimals on BETA2007's east edge
    # (15 40'); so does the defined area.
    grid = dravin.Grid(imported["BETA2007.gsb"])
    assert grid.contains(15.66666667, 55.3)
    mx, my = grid.to_mas(15.66666667, 55.3, outside="raise")
    px, py = _pyproj_shift(PROJ_DATA / "BETA2007.gsb").transform(15.66666667, 55.3)
    assert abs(mx - px) < 5e-9 and abs(my - py) < 5e-9


def test_longitudes_wrap_across_the_antimeridian(imported):
    name = "nzgd2kgrid0005.gsb"
    grid = dravin.Grid(imported[name])
    shift = _pyproj_shift(PROJ_DATA / name)
    for x, y in ((-180.0, -40.0), (180.0, -40.0), (179.5, -40.0)):
        mx, my = grid.to_mas(x, y, outside="raise")
        px, py = shift.transform(x, y)
        assert abs(mx - px) < 5e-9 and abs(my - py) < 5e-9, (x, y)
        assert abs(my - y) > 1e-4  # shifted, not passed through
    assert grid.contains(-180.0, -40.0) and not grid.contains(-170.0, -40.0)


def test_pandas_takes_outside(imported):
    pd = pytest.importorskip("pandas")
    df = pd.DataFrame({"lon": [10.0, 10.0, None], "lat": [50.0, 46.05, 50.0]})
    df["lon"] = df["lon"].astype("Float64")  # a nullable column, pd.NA in it
    out = dravin.pandas.to_mas(df, imported["BETA2007.gsb"], x="lon", y="lat", outside="nan")
    assert not math.isnan(out["lat_mas"][0]) and math.isnan(out["lat_mas"][1])
    assert math.isnan(out["lon_mas"][2]) and out["lat_mas"][2] == 50.0
    with pytest.raises(dravin.OutsideError):
        dravin.pandas.to_mas(df, imported["BETA2007.gsb"], x="lon", y="lat", outside="raise")


def test_grid_without_an_extent_is_defined_over_its_accepted_range():
    grid = dravin.Grid(DEMO_GRID)
    assert grid.defined_area is None and grid.gps_system is None
    r = grid.accepted_range
    x = np.array([r.x_min, r.x_max, np.nextafter(r.x_max, np.inf)])
    inside = grid.contains(x, 51.0)
    assert inside.tolist() == [True, True, False]
    mx, _ = grid.to_mas(x, 51.0, outside="nan")
    assert np.isnan(mx).tolist() == [False, False, True]


def test_directions_by_the_systems_names(imported):
    """convert's from_ and to pick the direction by a system's name (any
    case) or, where the grid records it, its EPSG code: the bits of to_mas
    and of to_gps (the exact inverse unless exact=False)."""
    grid = dravin.Grid(imported["BETA2007.gsb"])
    assert (grid.gps_system, grid.mas_system) == ("DHDN90", "ETRS89")
    x, y = _probe(grid, 2000)
    mas, gps, one = grid.to_mas(x, y), grid.to_gps(x, y), grid.to_gps(x, y, exact=False)
    assert not same_bits(gps[0], one[0])
    cases = [(mas, dict(to="ETRS89")), (mas, dict(from_="dhdn90")), (mas, dict(from_="DHDN90", to="ETRS89")),
             (gps, dict(to="DHDN90")), (gps, dict(from_="etrs89")), (one, dict(to="DHDN90", exact=False))]
    if grid.gps_epsg and grid.mas_epsg:  # where the import recorded the codes
        # As the grid library reads a system's text: a code alone as text,
        # no leading zero.
        cases += [(mas, dict(to=f"EPSG:{grid.mas_epsg}")), (gps, dict(to=grid.gps_epsg)),
                  (mas, dict(to=str(grid.mas_epsg)))]
        with pytest.raises(ValueError, match="neither"):
            grid.convert(x, y, to=f"EPSG:0{grid.mas_epsg}")
    for want, kwargs in cases:
        got = grid.convert(x, y, **kwargs)
        assert same_bits(got[0], want[0]) and same_bits(got[1], want[1]), kwargs
    for kwargs, error, words in [
        (dict(to="WGS84"), ValueError, r"to='WGS84' is neither of the grid's systems, DHDN90.*and ETRS89"),
        (dict(from_="ETRS89", to="etrs89"), ValueError, "same system"),
        (dict(to=4326), ValueError, "neither"),
        (dict(to=True), TypeError, "name or EPSG code"),
        ({}, TypeError, "from_= or to="),
    ]:
        with pytest.raises(error, match=words):
            grid.convert(11.0, 51.0, **kwargs)
    with pytest.raises(ValueError, match="names no systems"):
        dravin.Grid(DEMO_GRID).convert(11.3, 51.2, to="ETRS89")
    # The same in pandas, the new columns named after the target system.
    df = dravin.pandas.convert(pd.DataFrame({"lon": x, "lat": y}), grid, x="lon", y="lat", from_="ETRS89")
    assert list(df.columns) == ["lon", "lat", "lon_dhdn90", "lat_dhdn90"]
    assert same_bits(df["lon_dhdn90"], gps[0]) and same_bits(df["lat_dhdn90"], gps[1])
    with pytest.raises(ValueError, match="neither"):
        dravin.pandas.convert(df, grid, x="lon", y="lat", to="WGS84")
