"""dravin.pandas: the converted columns added to a copy of the frame."""
import numpy as np
import pandas as pd
import pytest

import dravin
import dravin.pandas
from conftest import DEMO_GRID, same_bits


def _frame(n=2000):
    rng = np.random.default_rng(2)
    return pd.DataFrame({
        "name": [f"p{i}" for i in range(n)],
        "lon": rng.uniform(9.9, 14, n),
        "lat": rng.uniform(49.9, 53, n).astype(np.float32),
    }, index=pd.RangeIndex(100, 100 + n, name="id"))


@pytest.mark.parametrize("as_path", [False, True])
def test_columns_added_with_the_grids_bits(as_path):
    df = _frame()
    before = df.copy()
    grid = dravin.Grid(DEMO_GRID)
    out = dravin.pandas.to_mas(df, str(DEMO_GRID) if as_path else grid, x="lon", y="lat")
    assert list(out.columns) == ["name", "lon", "lat", "lon_mas", "lat_mas"]
    assert out.index.equals(df.index)
    mx, my = grid.to_mas(df["lon"].to_numpy(), df["lat"].to_numpy())
    assert same_bits(out["lon_mas"], mx) and same_bits(out["lat_mas"], my)
    pd.testing.assert_frame_equal(df, before)

    back = dravin.pandas.to_gps(out, grid, x="lon_mas", y="lat_mas", suffix="_back", exact=True)
    gx, gy = grid.to_gps(mx, my, exact=True)
    assert same_bits(back["lon_mas_back"], gx) and same_bits(back["lat_mas_back"], gy)


def test_column_of_a_wide_frame_goes_in_strided():
    # A frame of one float64 block hands out its columns as strided views.
    rng = np.random.default_rng(4)
    block = np.column_stack([rng.uniform(9.9, 14, 500), rng.uniform(49.9, 53, 500), np.zeros(500)])
    df = pd.DataFrame(block, columns=["x", "y", "z"])
    out = dravin.pandas.to_gps(df, DEMO_GRID)
    gx, gy = dravin.Grid(DEMO_GRID).to_gps(block[:, 0].copy(), block[:, 1].copy())
    assert same_bits(out["x_gps"], gx) and same_bits(out["y_gps"], gy)


def test_missing_column_and_bad_grid():
    with pytest.raises(KeyError, match="lon"):
        dravin.pandas.to_mas(_frame(), DEMO_GRID, x="longitude", y="lat")
    with pytest.raises(dravin.GridError):
        dravin.pandas.to_mas(_frame(), "no/such.grid", x="lon", y="lat")


def test_existing_and_repeated_column_names():
    df = _frame(50)
    grid = dravin.Grid(DEMO_GRID)
    mx, my = grid.to_mas(df["lon"].to_numpy(), df["lat"].to_numpy())
    # A column of the new name is replaced where it stands.
    df["lon_mas"] = 0.0
    out = dravin.pandas.to_mas(df, grid, x="lon", y="lat")
    assert list(out.columns) == ["name", "lon", "lat", "lon_mas", "lat_mas"]
    assert same_bits(out["lon_mas"], mx) and not df["lon_mas"].any()
    twice = pd.concat([df[["lon", "lat"]], df[["name"]], df[["name"]]], axis=1)
    out = dravin.pandas.to_mas(twice, grid, x="lon", y="lat")
    assert list(out.columns) == ["lon", "lat", "name", "name", "lon_mas", "lat_mas"]
    assert same_bits(out["lat_mas"], my)


def test_missing_values_nan_and_booleans_and_strings_refused():
    grid = dravin.Grid(DEMO_GRID)
    want_x, want_y = grid.to_mas(np.array([11.3, 12.1]), np.array([51.2, 52.0]))
    # The missing value NaN, the other coordinate of its row as given.
    for lon, lat, missing in [(pd.array([11.3, None, 12.1], dtype="Float64"), [51.2, 51.5, 52.0], "lon_mas"),
                              ([11.3, 11.5, 12.1], pd.array([51.2, None, 52.0], dtype="Float64"), "lat_mas"),
                              (pd.Series([11.3, pd.NA, 12.1], dtype=object), [51.2, 51.5, 52.0], "lon_mas")]:
        df = pd.DataFrame({"lon": lon, "lat": lat})
        out = dravin.pandas.to_mas(df, grid, x="lon", y="lat")
        for column, want in (("lon_mas", want_x), ("lat_mas", want_y)):
            got = out[column].to_numpy()
            assert got.dtype == np.float64 and same_bits(got[[0, 2]], want)
            assert np.isnan(got[1]) if column == missing else got[1] == df[column[:3]][1]
    for bad in ([True, False], pd.array([True, None], dtype="boolean"), ["11.3", "12"],
                pd.array(["11.3", "12"], dtype="string")):
        df = pd.DataFrame({"lon": bad, "lat": [51.2, 52.0]})
        with pytest.raises(TypeError):
            dravin.pandas.to_mas(df, grid, x="lon", y="lat")
        with pytest.raises(TypeError):
            dravin.pandas.to_gps(df, grid, x="lon", y="lat")
