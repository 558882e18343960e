"""The compiled module's fast path (fast_convert) against the general path
it stands in for: the same bits, shapes and types for every input it takes,
the general path for every input it leaves, the GIL let go for large
arrays, and output memory reused only once its arrays are gone."""
from __future__ import annotations

import threading
import time

import numpy as np
import pytest

import dravin
import dravin.grid
from conftest import DEMO_GRID, same_bits
from dravin import _native

needs_fast_path = pytest.mark.skipif(dravin.grid.fast_convert is None,
                                     reason="the fast path is off (DRAVIN_NO_FAST_PATH)")


def through_general_path(monkeypatch, call):
    with monkeypatch.context() as m:
        m.setattr(dravin.grid, "fast_convert", None)
        return call()


def points(n, seed=3):
    rng = np.random.default_rng(seed)
    # Inside, beside and outside the demo grid, and NaN.
    x = rng.uniform(9.5, 14.2, n)
    y = rng.uniform(49.5, 53.2, n)
    x[::17] = np.nan
    return x, y


x1, y1 = points(1)
x5k, y5k = points(5000)
x200k, y200k = points(200_000)
grid2d = points(12)

INPUTS = {
    "floats": (11.3, 51.2),
    "ints": (11, 51),
    "numpy float64 scalars": (np.float64(11.3), np.float64(-0.0)),
    "nan and infinity": (float("nan"), float("inf")),
    "one-point arrays": (x1, y1),
    "empty arrays": (np.empty(0), np.empty(0)),
    "2-D arrays": (grid2d[0].reshape(3, 4), grid2d[1].reshape(3, 4)),
    "strided views": (x5k[::3], y5k[1::3]),
    "one x for all": (np.broadcast_to(11.3, (5000,)), y5k),
    "the GIL let go": (x5k, y5k),
    "outputs from kept blocks": (x200k, y200k),
    # Left to the general path.
    "float32": (x5k.astype(np.float32), y5k.astype(np.float32)),
    "lists": ([11.3, 12.0], [51.2, 50.1]),
    "broadcast shapes": (grid2d[0][:3].reshape(3, 1), grid2d[1][:4].reshape(1, 4)),
    "a number and an array": (11.3, y5k),
    "0-d arrays": (np.array(11.3), np.array(51.2)),
    "Fortran order": (np.asfortranarray(x5k.reshape(50, 100)), np.asfortranarray(y5k.reshape(50, 100))),
}


@needs_fast_path
@pytest.mark.parametrize("name", INPUTS)
@pytest.mark.parametrize("direction", ["to_mas", "to_gps"])
@pytest.mark.parametrize("threads", [1, 3])
def test_fast_answers_are_the_general_paths(monkeypatch, name, direction, threads):
    grid = dravin.Grid(DEMO_GRID)
    x, y = INPUTS[name]
    call = lambda: getattr(grid, direction)(x, y, threads=threads)  # noqa: E731
    want = through_general_path(monkeypatch, call)
    got = call()
    assert type(got) is type(want) and len(got) == 2
    for g, w in zip(got, want):
        assert type(g) is type(w)
        assert same_bits(g, w)
        if isinstance(w, np.ndarray):
            assert g.dtype == w.dtype and g.shape == w.shape and g.flags.writeable


@pytest.mark.parametrize("x, y, threads, error", [
    (True, 51.2, 1, TypeError),                   # no coordinate 1
    ("11.3", 51.2, 1, TypeError),
    (x5k, y5k[:10], 1, ValueError),               # shapes that don't broadcast
    (11.3, 51.2, -1, ValueError),
    (x5k, y5k, 1.5, TypeError),
])
def test_what_the_general_path_refuses_is_refused_the_same(monkeypatch, x, y, threads, error):
    grid = dravin.Grid(DEMO_GRID)
    with pytest.raises(error):
        through_general_path(monkeypatch, lambda: grid.to_mas(x, y, threads=threads))
    with pytest.raises(error):
        grid.to_mas(x, y, threads=threads)


@pytest.mark.parametrize("x, y", [(11.3, 51.2), (x1, y1), (x5k, y5k)])
def test_a_closed_grid_raises(x, y):
    grid = dravin.Grid(DEMO_GRID)
    grid.close()
    with pytest.raises(ValueError, match="closed"):
        grid.to_mas(x, y)


@needs_fast_path
def test_output_memory_is_reused_only_once_its_arrays_are_gone():
    grid = dravin.Grid(DEMO_GRID)
    first = grid.to_mas(x200k, y200k)
    kept = first[0].copy()
    second = grid.to_mas(y200k - 40, x200k + 40)  # other points, other answers
    assert not any(np.shares_memory(a, b) for a in first for b in second)
    assert same_bits(first[0], kept)
    del first, second
    assert _native.kept_blocks()[0] == 4
    third = grid.to_mas(x200k, y200k)
    assert same_bits(third[0], kept)
    assert _native.kept_blocks()[0] <= 2  # two of the kept blocks serve it


@needs_fast_path
def test_the_gil_is_let_go_while_an_array_converts():
    """Another thread keeps running Python while one call converts."""
    grid = dravin.Grid(DEMO_GRID)
    rng = np.random.default_rng(5)
    x = rng.uniform(10, 13.7, 8_000_000)
    y = rng.uniform(50, 52.7, 8_000_000)
    stamps = []
    done = threading.Event()

    def tick():
        while not done.is_set():
            stamps.append(time.perf_counter())
            time.sleep(0.0005)

    ticker = threading.Thread(target=tick)
    ticker.start()
    try:
        for _ in range(5):
            start = time.perf_counter()
            grid.to_mas(x, y)
            end = time.perf_counter()
            margin = (end - start) / 4
            # Held, the GIL would let the ticker run only before and after.
            if any(start + margin < s < end - margin for s in stamps):
                break
        else:
            pytest.fail("no Python ran in another thread while the arrays converted")
    finally:
        done.set()
        ticker.join()
