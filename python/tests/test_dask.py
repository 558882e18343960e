"""dravin.dask on a distributed.LocalCluster of two worker processes: the
same bits as one process, each worker opens the grid once, and a job whose
grid file is replaced mid-run raises."""
import struct

import numpy as np
import pandas as pd
import pytest

import dask.array as da
import dask.dataframe as dd
from distributed import Client, LocalCluster

import dravin
import dravin.dask
import dravin.pandas
from conftest import DEMO_GRID, same_bits


@pytest.fixture(scope="module")
def client():
    with LocalCluster(n_workers=2, threads_per_worker=2, processes=True,
                      dashboard_address=None, silence_logs=40) as cluster, Client(cluster) as c:
        yield c


def _frame(n=50_000):
    rng = np.random.default_rng(9)
    return pd.DataFrame({"lon": rng.uniform(9.9, 14, n), "lat": rng.uniform(49.9, 53, n),
                         "tag": np.arange(n)})


def test_frame_on_two_worker_processes_has_the_bits_of_one_process(client, tmp_path):
    grid_file = tmp_path / "demo.grid"
    grid_file.write_bytes(DEMO_GRID.read_bytes())
    df = _frame()
    ddf = dd.from_pandas(df, npartitions=16)
    lazy = dravin.dask.to_mas(ddf, grid_file, x="lon", y="lat")
    assert list(lazy.columns) == ["lon", "lat", "tag", "lon_mas", "lat_mas"]
    out = client.compute(lazy).result()
    want = dravin.pandas.to_mas(df, dravin.Grid(grid_file), x="lon", y="lat")
    assert same_bits(out["lon_mas"], want["lon_mas"]) and same_bits(out["lat_mas"], want["lat_mas"])
    assert out.index.equals(want.index)

    back = client.compute(dravin.dask.to_gps(lazy, grid_file, x="lon_mas", y="lat_mas",
                                             exact=True)).result()
    gx, gy = dravin.Grid(grid_file).to_gps(want["lon_mas"].to_numpy(), want["lat_mas"].to_numpy(),
                                           exact=True)
    assert same_bits(back["lon_mas_gps"], gx) and same_bits(back["lat_mas_gps"], gy)

    # 32 tasks over two processes, one open each: the grid is not shipped.
    opens = client.run(dravin.dask.open_counts)
    assert len(opens) == 2
    for counts in opens.values():
        assert counts == {str(grid_file): 1}


def test_arrays_on_the_cluster(client):
    rng = np.random.default_rng(10)
    x = rng.uniform(9.9, 14, (300, 200))
    y = rng.uniform(49.9, 53, 200)
    mx, my = dravin.dask.arrays_to_mas(da.from_array(x, chunks=(70, 50)), y, DEMO_GRID)
    assert mx.shape == (300, 200)
    got_x, got_y = client.compute([mx, my], sync=True)
    want_x, want_y = dravin.Grid(DEMO_GRID).to_mas(x, y)
    assert same_bits(got_x, want_x) and same_bits(got_y, want_y)
    gx, _ = dravin.dask.arrays_to_gps(mx, my, DEMO_GRID)
    assert same_bits(client.compute(gx, sync=True), dravin.Grid(DEMO_GRID).to_gps(want_x, want_y)[0])


def test_grid_must_be_a_path_that_opens():
    ddf = dd.from_pandas(_frame(100), npartitions=2)
    with pytest.raises(TypeError, match="path"):
        dravin.dask.to_mas(ddf, dravin.Grid(DEMO_GRID), x="lon", y="lat")
    with pytest.raises(dravin.GridError):
        dravin.dask.to_mas(ddf, "no/such.grid", x="lon", y="lat")
    with pytest.raises(KeyError):
        dravin.dask.to_mas(ddf, DEMO_GRID, x="x", y="lat")


def test_a_grid_replaced_mid_job_raises(client, tmp_path):
    # The job's graph records the grid; half its partitions are done, then
    # the file is replaced by another grid: the rest raise, on workers that
    # hold the first grid and on any that would open the second.
    grid_file = tmp_path / "job.grid"
    grid_file.write_bytes(DEMO_GRID.read_bytes())
    ddf = dd.from_pandas(_frame(40_000), npartitions=400)
    lazy = dravin.dask.to_mas(ddf, grid_file, x="lon", y="lat")
    first = client.compute(lazy.partitions[:200]).result()
    assert len(first) == 20_000

    # The same bytes again under a new inode and time: the same grid.
    copy = tmp_path / "copy.grid"
    copy.write_bytes(DEMO_GRID.read_bytes())
    copy.replace(grid_file)
    assert len(client.compute(lazy.partitions[200:210]).result()) == 1_000

    # Another grid that loads: one record's shifted x moved by 1e-7 degrees.
    other = bytearray(DEMO_GRID.read_bytes())
    at = 128 + 100 * 24 + 8
    other[at:at + 8] = struct.pack(">d", struct.unpack(">d", other[at:at + 8])[0] + 1e-7)
    dravin.Grid.from_bytes(bytes(other))
    replacement = tmp_path / "other.grid"
    replacement.write_bytes(bytes(other))
    replacement.replace(grid_file)
    with pytest.raises(dravin.dask.GridChangedError, match="not the grid this job was built with"):
        client.compute(lazy.partitions[210:]).result()
    # In this process too, where the graph was built.
    with pytest.raises(dravin.dask.GridChangedError):
        dravin.dask.cached_grid(grid_file, dravin.dask._grids[str(grid_file)].identity)


def test_outside_marks_reach_the_tasks():
    x = da.from_array(np.array([11.3, 20.0, 12.0]), chunks=2)
    mx, my = dravin.dask.arrays_to_mas(x, 51.2, DEMO_GRID, outside="nan")
    got = mx.compute(scheduler="sync")
    assert not np.isnan(got[0]) and np.isnan(got[1]) and not np.isnan(got[2])
    frame = dd.from_pandas(pd.DataFrame({"x": [11.3, 20.0], "y": [51.2, 51.2]}), npartitions=2)
    with pytest.raises(dravin.OutsideError):
        dravin.dask.to_mas(frame, DEMO_GRID, outside="raise").compute(scheduler="sync")
