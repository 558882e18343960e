"""A grid's lifetime: close() against calls in flight and calls arriving,
and pickling, which must give back the same grid or fail."""
from __future__ import annotations

import os
import pickle
import shutil
import threading
import time

import numpy as np
import pytest

import dravin
import grids
from conftest import DEMO_GRID, same_bits


def test_close_refuses_new_calls_at_once_and_waits_for_running_ones():
    grid = dravin.Grid(DEMO_GRID)
    rng = np.random.default_rng(3)
    big_x, big_y = rng.uniform(10, 13.7, 1_000_000), rng.uniform(50, 52.7, 1_000_000)
    want = dravin.Grid(DEMO_GRID).to_gps(big_x, big_y, exact=True)
    started, results, refused = threading.Event(), {}, []

    def long_call():
        started.set()
        results["long"] = grid.to_gps(big_x, big_y, exact=True)
        results["long done"] = time.perf_counter()

    def busy(i):
        # Calls keep arriving until the grid refuses them (at most 5 s).
        deadline = time.perf_counter() + 5
        while time.perf_counter() < deadline:
            try:
                grid.to_mas(11.3, 51.2)
            except dravin.GridClosedError:
                refused.append(i)
                return

    long = threading.Thread(target=long_call)
    long.start()
    started.wait()
    time.sleep(0.01)
    callers = [threading.Thread(target=busy, args=(i,)) for i in range(4)]
    for t in callers:
        t.start()
    time.sleep(0.05)
    def close():
        grid.close()
        results["closed"] = time.perf_counter()

    closer = threading.Thread(target=close)
    closer.start()
    # Once close() has begun, a new call is refused without waiting.
    while not grid.closed:
        time.sleep(0.001)
    t0 = time.perf_counter()
    with pytest.raises(dravin.GridClosedError, match="closed"):
        grid.contains(11.3, 51.2)
    assert time.perf_counter() - t0 < 0.1
    closer.join()
    long.join()
    for t in callers:
        t.join()
    # The call already running finished on the open grid, with its answer.
    assert same_bits(results["long"][0], want[0]) and same_bits(results["long"][1], want[1])
    assert sorted(refused) == [0, 1, 2, 3]
    # close() waited for the long call, not for the stream of new ones.
    assert "long done" in results and results["closed"] - results["long done"] < 0.5
    assert isinstance(dravin.GridClosedError("x"), ValueError)
    grid.close()  # twice: nothing


def test_pickle_keeps_the_absolute_path_and_checks_the_file(tmp_path, monkeypatch):
    first, second = tmp_path / "first", tmp_path / "second"
    first.mkdir()
    second.mkdir()
    shutil.copy(DEMO_GRID, first / "demo.grid")
    # Another grid of the same relative name in the other folder.
    grids.write_grid(second, grids.LAYOUTS[2]._replace(name="demo"))
    monkeypatch.chdir(first)
    grid = dravin.Grid("demo.grid")
    data = pickle.dumps(grid)
    monkeypatch.chdir(second)
    copy = pickle.loads(data)
    assert os.path.samefile(copy.path, first / "demo.grid")
    assert copy.to_mas(11.3, 51.2) == grid.to_mas(11.3, 51.2)
    # The file at the path rewritten with another grid: an error, never
    # the other grid.
    shutil.copy(second / "demo.grid", first / "demo.grid")
    with pytest.raises(dravin.GridChangedError, match="not the grid that was pickled"):
        pickle.loads(data)
    os.remove(first / "demo.grid")
    with pytest.raises(FileNotFoundError):
        pickle.loads(data)


def test_grid_from_bytes_pickles_as_its_bytes():
    data = grids.grid_bytes(grids.LAYOUTS[1])
    grid = dravin.Grid.from_bytes(bytearray(data))
    copy = pickle.loads(pickle.dumps(grid))
    assert copy.path is None
    x, y = np.linspace(-3, 2, 50), np.linspace(-2, 1, 50)
    assert all(same_bits(a, b) for a, b in zip(copy.to_mas(x, y), grid.to_mas(x, y)))
