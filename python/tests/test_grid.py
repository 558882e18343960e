"""dravin.Grid against the C library's getMas / getGPS, bit for bit, and
the package's handling of shapes, strides, types, threads and errors."""
from __future__ import annotations

import errno
import functools
import math
import os
import pickle
import subprocess
import threading
import time
import warnings
from pathlib import Path

import numpy as np
import pytest

import dravin
import grids
from conftest import DEMO_GRID, same_bits, tool_path
from dravin import _arrays


def probe_points(grid: dravin.Grid, count: int = 3000):
    """Random points over the grid and a margin around it, its sample
    lines, the ends of the accepted range and the doubles beyond them,
    NaN, infinities and negative zero."""
    rng = np.random.default_rng(grid.subdivisions)
    r = grid.accepted_range
    s = grid.subdivisions
    x = [rng.uniform(r.x_min - 0.3, r.x_max + 0.3, count)]
    y = [rng.uniform(r.y_min - 0.3, r.y_max + 0.3, count)]
    lines_x = r.x_min + np.arange(0, math.floor((r.x_max - r.x_min) * s) + 1) / s
    lines_y = r.y_min + np.arange(0, math.floor((r.y_max - r.y_min) * s) + 1) / s
    lx, ly = np.meshgrid(lines_x, lines_y)
    x.append(lx.ravel())
    y.append(ly.ravel())
    mid_x, mid_y = (r.x_min + r.x_max) / 2, (r.y_min + r.y_max) / 2
    ends_x = [r.x_min, r.x_max, np.nextafter(r.x_min, -np.inf), np.nextafter(r.x_max, np.inf)]
    ends_y = [r.y_min, r.y_max, np.nextafter(r.y_min, -np.inf), np.nextafter(r.y_max, np.inf)]
    x += [ends_x, [mid_x] * 4]
    y += [[mid_y] * 4, ends_y]
    odd = [np.nan, np.inf, -np.inf, -0.0, 0.0]
    x += [odd, [mid_x] * 5]
    y += [[mid_y] * 5, odd]
    return np.concatenate(x).astype(np.float64), np.concatenate(y).astype(np.float64)


@pytest.mark.parametrize("threads", [1, 0])
def test_conversions_have_the_bits_of_the_exports(grid_path, exports, threads):
    # Inside the defined area (the accepted range of these grids) the bits
    # of getMas / getGPS; elsewhere the point itself, bit for bit (a
    # negative zero too, which the exports turn positive).
    with dravin.Grid(grid_path) as grid:
        x, y = probe_points(grid)
        one_lookup = functools.partial(grid.to_gps, exact=False)
        for method, export in ((grid.to_mas, "getMas"), (one_lookup, "getGPS")):
            got_x, got_y = method(x, y, threads=threads)
            ex, ey = exports.convert(grid_path, export, x, y)
            kept = grid.contains(x, y)
            if export == "getGPS":  # and the GPS point found lies inside
                kept &= grid.contains(ex, ey)
            assert kept.sum() > x.size // 2
            assert same_bits(got_x, np.where(kept, ex, x)), export
            assert same_bits(got_y, np.where(kept, ey, y)), export


def test_grid_from_bytes_answers_as_from_its_file(grid_path):
    x, y = probe_points(dravin.Grid(grid_path), 500)
    a = dravin.Grid(grid_path).to_mas(x, y)
    b = dravin.Grid.from_bytes(Path(grid_path).read_bytes()).to_mas(x, y)
    assert same_bits(a[0], b[0]) and same_bits(a[1], b[1])


def test_what_the_grid_holds(grid_dir):
    layout = grids.LAYOUTS[1]
    grid = dravin.Grid(grid_dir / f"{layout.name}.grid")
    assert grid.subdivisions == layout.s
    assert grid.record_count == grids.records(layout).size
    assert grid.bounds == (layout.x_min, layout.y_min, layout.x_max, layout.y_max)
    r = grid.accepted_range
    assert r.x_min == layout.x_min and r.y_min == layout.y_min
    assert layout.x_min < r.x_max < layout.x_max and layout.y_min < r.y_max <= layout.y_max


def test_contains_is_the_accepted_range(grid_path):
    grid = dravin.Grid(grid_path)
    x, y = probe_points(grid)
    r = grid.accepted_range
    expected = (x >= r.x_min) & (x <= r.x_max) & (y >= r.y_min) & (y <= r.y_max)
    inside = grid.contains(x, y)
    assert inside.dtype == np.bool_
    assert np.array_equal(inside, expected)
    assert grid.contains(x[0], y[0]) is bool(expected[0])


def _steep_offsets(x, y):
    # Offsets that change faster than the points move: the iteration of the
    # exact inverse can't settle on many points.
    rng = np.random.default_rng(12)
    return rng.uniform(-0.8, 0.8, x.size), rng.uniform(-0.8, 0.8, x.size)


@pytest.mark.parametrize("steep", [False, True], ids=["s3_negative", "steep"])
def test_exact_inverse_is_the_tools(steep, grid_dir, tmp_path):
    """The exact inverse, to_gps's default, gives the tool's convert -I
    --exact answers; the points the tool reports as not converging are NaN,
    with a warning."""
    if steep:
        path = grids.write_grid(tmp_path, grids.Layout("steep", 1, 0, 6, 0, 5), _steep_offsets)
    else:
        path = grid_dir / "s3_negative.grid"
    grid = dravin.Grid(path)
    x, y = probe_points(grid, 1500)
    keep = np.isfinite(x) & np.isfinite(y)
    mx, my = grid.to_mas(x[keep], y[keep])
    points = tmp_path / "points.txt"
    points.write_text("".join(f"{a!r} {b!r}\n" for a, b in zip(mx, my)))
    run = subprocess.run([tool_path(), "convert", "-g", str(path), "-I", "--exact", str(points)],
                         capture_output=True, text=True)
    lines = run.stdout.splitlines()
    assert len(lines) == mx.size
    failed = np.array([line.startswith("*") for line in lines])
    assert not failed.all()
    if steep:
        assert failed.any(), "the steep grid should defeat the iteration somewhere"
    tool_x = np.array([float(l.split()[0]) if not f else np.nan for l, f in zip(lines, failed)])
    tool_y = np.array([float(l.split()[1]) if not f else np.nan for l, f in zip(lines, failed)])

    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        gx, gy = grid.to_gps(mx, my)
    messages = [str(w.message) for w in caught if issubclass(w.category, dravin.ConvergenceWarning)]
    assert messages == ([f"the exact inverse did not converge for {failed.sum()} of {mx.size} "
                         "point(s); they are NaN"] if failed.any() else [])
    assert np.array_equal(np.isnan(gx), failed) and np.array_equal(np.isnan(gy), failed)
    assert same_bits(gx[~failed], tool_x[~failed]) and same_bits(gy[~failed], tool_y[~failed])


@pytest.mark.parametrize(
    "x_shape, y_shape, shape",
    [
        ((5,), (), (5,)),
        ((), (7,), (7,)),
        ((3, 1), (1, 4), (3, 4)),
        ((2, 3, 4), (4,), (2, 3, 4)),
        ((2, 1, 3), (4, 1), (2, 4, 3)),
        ((0,), (), (0,)),
        ((0, 3), (1, 3), (0, 3)),
    ],
)
def test_inputs_broadcast_as_ufuncs(x_shape, y_shape, shape):
    grid = dravin.Grid(DEMO_GRID)
    rng = np.random.default_rng(1)
    x = rng.uniform(9.9, 14, x_shape)
    y = rng.uniform(49.9, 53, y_shape)
    bx, by = np.broadcast_arrays(x, y)
    flat = grid.to_mas(bx.ravel(), by.ravel())
    for method in (grid.to_mas, grid.to_gps):
        out = method(x, y)
        assert out[0].shape == shape and out[1].shape == shape
        assert out[0].dtype == np.float64
    out = grid.to_mas(x, y)
    assert same_bits(out[0].ravel(), flat[0]) and same_bits(out[1].ravel(), flat[1])
    assert grid.contains(x, y).shape == shape


def test_scalars_give_floats_and_sequences_arrays():
    grid = dravin.Grid(DEMO_GRID)
    mx, my = grid.to_mas(11.3, 51.2)
    assert type(mx) is float and type(my) is float
    assert grid.to_mas(np.float32(11.25), 51)[0] == grid.to_mas(11.25, 51.0)[0]
    ax, ay = grid.to_mas([11.3, 12.0], (51.2, 51.2))
    assert isinstance(ax, np.ndarray) and ax[0] == mx and ay[0] == my
    gx, gy = grid.to_gps(mx, my, exact=True)
    assert type(gx) is float and abs(gx - 11.3) < 1e-9 and abs(gy - 51.2) < 1e-9


def _views():
    rng = np.random.default_rng(7)
    pairs = np.column_stack([rng.uniform(9.9, 14, 4001), rng.uniform(49.9, 53, 4001)])
    plane = rng.uniform(9.9, 14, (40, 60))
    # (name, x, y, goes in without a copy)
    return [
        ("interleaved pairs", pairs[:, 0], pairs[:, 1], True),
        ("every third", pairs[::3, 0], pairs[::3, 1], True),
        ("reversed", pairs[::-1, 0], pairs[::-1, 1], True),
        ("every other column", plane[:, ::2], plane[:, ::2] + 40, True),
        ("fortran order", plane.T, plane.T + 40, False),
        ("a window", plane[5:30, 10:50], plane[5:30, 10:50] + 40, False),
    ]


@pytest.mark.parametrize("name, x, y, in_place", _views(), ids=[v[0] for v in _views()])
def test_strided_inputs(name, x, y, in_place):
    grid = dravin.Grid(DEMO_GRID)
    want = grid.to_mas(np.ascontiguousarray(x), np.ascontiguousarray(y))
    got = grid.to_mas(x, y)
    assert same_bits(got[0], want[0]) and same_bits(got[1], want[1])
    got = grid.to_gps(x, y, threads=3)
    want = grid.to_gps(np.ascontiguousarray(x), np.ascontiguousarray(y))
    assert same_bits(got[0], want[0]) and same_bits(got[1], want[1])
    assert (_arrays.strided(x)[2] is x) == in_place


def test_float32_and_integers_are_converted():
    grid = dravin.Grid(DEMO_GRID)
    rng = np.random.default_rng(3)
    x = rng.uniform(9.9, 14, 1000).astype(np.float32)
    y = rng.uniform(49.9, 53, 1000).astype(np.float32)
    got = grid.to_mas(x, y)
    want = grid.to_mas(x.astype(np.float64), y.astype(np.float64))
    assert got[0].dtype == np.float64
    assert same_bits(got[0], want[0]) and same_bits(got[1], want[1])
    ints = grid.to_mas(np.array([11, 12], dtype=np.int32), 51)
    assert same_bits(ints[0], grid.to_mas(np.array([11.0, 12.0]), 51.0)[0])


def test_threads_give_the_bits_of_one():
    grid = dravin.Grid(DEMO_GRID)
    rng = np.random.default_rng(5)
    x = rng.uniform(9.9, 14, 300_001)
    y = rng.uniform(49.9, 53, 300_001)
    one = grid.to_mas(x, y, threads=1)
    for threads in (2, 8, 0):
        many = grid.to_mas(x, y, threads=threads)
        assert same_bits(one[0], many[0]) and same_bits(one[1], many[1]), threads


def test_conversions_release_the_gil():
    """Python code runs while conversions in two other threads do, and they
    give the same bits."""
    grid = dravin.Grid(DEMO_GRID)
    rng = np.random.default_rng(11)
    x = rng.uniform(10, 13.7, 4_000_000)
    y = rng.uniform(50, 52.7, 4_000_000)
    # Output arrays of each thread's own, touched before: fresh memory would
    # add page faults, which two threads of one process partly take in turn.
    out = [(np.zeros(x.size), np.zeros(x.size)) for _ in range(2)]

    def work(i):
        grid.to_gps(x, y, out=out[i])

    def run(count):
        # The time, and the longest this thread went without running Python
        # meanwhile: held, the GIL would stop it for a whole conversion.
        threads = [threading.Thread(target=work, args=(i,)) for i in range(count)]
        start = last = time.perf_counter()
        for t in threads:
            t.start()
        gap = 0.0
        while any(t.is_alive() for t in threads):
            now = time.perf_counter()
            gap, last = max(gap, now - last), now
        for t in threads:
            t.join()
        elapsed = time.perf_counter() - start
        return elapsed, gap / elapsed

    one = two = stalled = math.inf
    for _ in range(15):  # in turns, so that the machine's load falls on both
        one = min(one, run(1)[0])
        elapsed, share = run(2)
        two, stalled = min(two, elapsed), min(stalled, share)
    # Held, the GIL would keep this thread from running for the whole of each
    # conversion.  How long two take against one is the benchmark's to say:
    # on a loaded machine it is no proof either way.
    assert stalled < 0.25, (stalled, one, two)
    assert same_bits(out[0][0], out[1][0]) and same_bits(out[0][1], out[1][1])


def _write(path: Path, data: bytes) -> Path:
    path.write_bytes(data)
    return path


def _refused_files(folder: Path):
    good = grids.grid_bytes(grids.LAYOUTS[2])
    head = grids.header
    os.makedirs(folder / "a_directory", exist_ok=True)
    rec = grids.records(grids.LAYOUTS[2])
    rec["mas_x"][7] = np.nan
    # (path, code): the DRAVIN_LOAD_* numbers of the grid library
    return [
        ("", 1),
        (str(folder / "missing.grid"), 2),
        (str(folder / "a_directory"), 3),
        (_write(folder / "short_header.grid", good[:100]), 4),
        (_write(folder / "s_zero.grid", head(0, 20, 10, 14, 50, 53) + good[128:]), 5),
        (_write(folder / "few_records.grid", head(4, 3, 10, 14, 50, 53) + good[128:]), 6),
        (_write(folder / "x_empty.grid", head(4, 209, 14, 14, 50, 53) + good[128:]), 7),
        (_write(folder / "y_empty.grid", head(4, 209, 10, 14, 53, 50) + good[128:]), 8),
        (_write(folder / "cut_short.grid", good[:-30]), 11),
        (_write(folder / "nan_record.grid", good[:128] + rec.tobytes()), 14),
    ]


def test_refused_files_raise_grid_error_with_the_code_and_the_trace_text(tmp_path, exports, capfd):
    for path, code in _refused_files(tmp_path):
        with pytest.raises(dravin.GridError) as caught:
            dravin.Grid(path)
        e = caught.value
        assert (e.code, e.path) == (code, os.fspath(path)), path
        assert e.message and e.message in str(e)
        # LoadFile traces the same reason for the same file.
        capfd.readouterr()
        assert exports.lib.LoadFile(os.fsencode(path)) == 0
        assert e.message in capfd.readouterr().err, path
        if code > 3:
            with pytest.raises(dravin.GridError) as from_bytes:
                dravin.Grid.from_bytes(Path(path).read_bytes())
            assert from_bytes.value.code == code and from_bytes.value.path is None
            assert not isinstance(from_bytes.value, OSError)


@pytest.mark.parametrize("name, os_error, os_errno", [
    ("missing.grid", FileNotFoundError, errno.ENOENT),
    ("a_directory", IsADirectoryError, errno.EISDIR),
    ("missing_folder/demo.grid", FileNotFoundError, errno.ENOENT),
    ("demo.grid/below_a_file", NotADirectoryError, errno.ENOTDIR),
])
def test_file_errors_are_os_errors_with_the_systems_text(tmp_path, name, os_error, os_errno):
    (tmp_path / "a_directory").mkdir()
    (tmp_path / "demo.grid").write_bytes(DEMO_GRID.read_bytes())
    path = str(tmp_path / name)
    with pytest.raises(os_error) as caught:
        dravin.Grid(path)
    e = caught.value
    assert isinstance(e, dravin.GridFileError) and isinstance(e, dravin.GridError)
    assert (e.errno, e.strerror, e.filename) == (os_errno, os.strerror(os_errno), path)
    assert os.strerror(os_errno) in str(e) and path in str(e)
    # A file error raised in a Dask task comes back whole.
    back = pickle.loads(pickle.dumps(e))
    assert type(back) is type(e) and (back.errno, back.code, back.path) == (e.errno, e.code, e.path)


@pytest.mark.skipif(os.geteuid() == 0, reason="root reads every file")
def test_unreadable_file_is_a_permission_error(tmp_path):
    path = tmp_path / "locked.grid"
    path.write_bytes(DEMO_GRID.read_bytes())
    path.chmod(0)
    with pytest.raises(PermissionError, match="Permission denied"):
        dravin.Grid(path)


def test_a_pipe_is_refused_without_blocking(tmp_path):
    fifo = tmp_path / "pipe.grid"
    os.mkfifo(fifo)
    with pytest.raises(dravin.GridFileError) as caught:
        dravin.Grid(fifo)
    assert caught.value.code == 3 and caught.value.errno is None


def test_missing_values_come_back_nan():
    """None and pandas' NA, in a list, an object array, a Series or a
    nullable array, are no point: NaN out, the other coordinate as given;
    the points beside them convert as they do alone."""
    pd = pytest.importorskip("pandas")
    grid = dravin.Grid(DEMO_GRID)
    want_x, want_y = grid.to_mas(np.array([11.3, 12.1]), np.array([51.2, 52.0]))
    for x, y, missing in [([11.3, None, 12.1], [51.2, 51.5, 52.0], "x"),
                          (np.array([11.3, pd.NA, 12.1], dtype=object), [51.2, 51.5, 52.0], "x"),
                          (pd.array([11.3, None, 12.1], dtype="Float64"),
                           pd.Series([51.2, pd.NA, 52.0], dtype="Float64"), "xy"),
                          (pd.Series([11.3, 11.0, 12.1]), pd.Series([51.2, None, 52.0], dtype=object), "y")]:
        got = grid.to_mas(x, y)
        for axis, g, want, given in zip("xy", got, (want_x, want_y), ([11.3, 11.0, 12.1], [51.2, 51.5, 52.0])):
            assert g.dtype == np.float64 and same_bits(g[[0, 2]], want)
            assert np.isnan(g[1]) if axis in missing else g[1] == given[1]
    gx, gy = grid.to_gps(None, 51.2)
    assert np.isnan(gx) and gy == 51.2


@pytest.mark.parametrize(
    "call, error",
    [
        (lambda g: g.to_mas(np.zeros(3), np.zeros(4)), ValueError),
        (lambda g: g.to_gps(np.zeros((2, 3)), np.zeros((3, 2))), ValueError),
        (lambda g: g.contains(np.zeros(3), np.zeros(2)), ValueError),
        (lambda g: g.to_mas(np.zeros(3, complex), 0.0), TypeError),
        (lambda g: dravin.Grid("data\0demo.grid"), ValueError),
        (lambda g: g.to_mas(["a", "b"], 0.0), TypeError),
        # once taken as the coordinates 1 and 0
        (lambda g: g.to_mas(True, 51.2), TypeError),
        (lambda g: g.to_gps(np.array([True, False]), 51.2), TypeError),
        (lambda g: g.to_mas(np.array([11.3, "12"], dtype=object), 51.2), TypeError),
        (lambda g: g.to_mas(1.0, 2.0, threads=-1), ValueError),
        # once taken as 0 (every processor) by the C int
        (lambda g: g.to_mas(1.0, 2.0, threads=2**32), ValueError),
        (lambda g: g.to_mas(1.0, 2.0, threads=2**31), ValueError),
        (lambda g: g.to_mas(1.0, 2.0, threads=1.5), TypeError),
        (lambda g: g.to_mas(1.0, 2.0, threads=2.0), TypeError),
        (lambda g: g.to_mas(1.0, 2.0, threads=True), TypeError),
        (lambda g: g.to_gps(1.0, 2.0, threads="two"), TypeError),
        (lambda g: g.contains(1.0, 2.0, threads=None), TypeError),
        (lambda g: g.to_mas(1.0, 2.0, threads=np.int64(2)), None),
        (lambda g: g.to_mas(1.0, 2.0, threads=2**31 - 1), None),
        # once taken as True
        (lambda g: g.to_gps(1.0, 2.0, exact="no"), TypeError),
        (lambda g: g.to_gps(1.0, 2.0, exact=1), TypeError),
        (lambda g: g.to_gps(1.0, 2.0, exact=None), TypeError),
        (lambda g: g.to_gps(1.0, 2.0, exact=np.bool_(True)), None),
        (lambda g: g.to_mas(1.0, 2.0, outside="drop"), ValueError),
        (lambda g: g.to_mas(np.ma.masked_array(np.zeros(3), [0, 1, 0]), 0.0,
                            out=(np.zeros(3), np.zeros(3))), TypeError),
        (lambda g: g.to_mas(np.zeros(3), 0.0, out=(np.ma.zeros(3), np.zeros(3))), ValueError),
        (lambda g: g.to_mas(np.zeros(3), 0.0, out=(np.zeros(2), np.zeros(3))), ValueError),
        (lambda g: g.to_mas(np.zeros(3), 0.0, out=(np.zeros(3, np.float32), np.zeros(3))), ValueError),
        (lambda g: g.to_mas(np.zeros(3), 0.0, out=(np.zeros(3), np.broadcast_to(0.0, 3))), ValueError),
        (lambda g: g.to_mas(np.zeros(3), 0.0, out=(np.zeros((3, 4))[:, 1], np.zeros(3))), None),
        (lambda g: g.to_mas(np.zeros(3), 0.0, out=(np.zeros((4, 3)).T[1:], np.zeros((3, 3)))), ValueError),
        (lambda g: _overlapping_out(g), ValueError),
    ],
)
def test_bad_arguments_raise(call, error):
    if error is None:  # taken
        call(dravin.Grid(DEMO_GRID))
        return
    with pytest.raises(error):
        call(dravin.Grid(DEMO_GRID))


def _overlapping_out(grid):
    x = np.linspace(10, 13, 10)
    return grid.to_mas(x[:5], 51.0, out=(x[1:6], np.zeros(5)))


def test_out_arrays_in_place_and_strided():
    grid = dravin.Grid(DEMO_GRID)
    rng = np.random.default_rng(8)
    pairs = np.column_stack([rng.uniform(9.9, 14, 1000), rng.uniform(49.9, 53, 1000)])
    want = grid.to_gps(pairs[:, 0].copy(), pairs[:, 1].copy())
    # Interleaved pairs converted where they lie.
    got = grid.to_gps(pairs[:, 0], pairs[:, 1], out=(pairs[:, 0], pairs[:, 1]))
    assert np.shares_memory(got[0], pairs) and np.shares_memory(got[1], pairs)
    assert same_bits(pairs[:, 0], want[0]) and same_bits(pairs[:, 1], want[1])
    table = np.zeros((1000, 3))
    mx, my = grid.to_mas(pairs[:, 0], pairs[:, 1], out=(table[:, 0], table[:, 2]))
    want = grid.to_mas(pairs[:, 0].copy(), pairs[:, 1].copy())
    assert same_bits(table[:, 0], want[0]) and same_bits(table[:, 2], want[1])
    assert not table[:, 1].any()
    gx, gy = grid.to_gps(11.3, 51.2, out=(np.empty(()), np.empty(())))
    assert isinstance(gx, np.ndarray) and gx.shape == ()


def test_masked_arrays_give_masked_results():
    grid = dravin.Grid(DEMO_GRID)
    x = np.ma.masked_array([11.3, 12.1, 10.5, 13.0], mask=[0, 1, 0, 0])
    y = np.ma.masked_array([51.2, 52.0, 50.5, 52.5], mask=[0, 0, 0, 1])
    plain = grid.to_mas(x.data, y.data)
    for got in (grid.to_mas(x, y), grid.to_gps(x, y), grid.to_gps(x, y, exact=True)):
        for axis in got:
            assert isinstance(axis, np.ma.MaskedArray)
            assert axis.mask.tolist() == [False, True, False, True]
    mx, my = grid.to_mas(x, y)
    keep = [0, 2]
    assert same_bits(mx.data[keep], plain[0][keep]) and same_bits(my.data[keep], plain[1][keep])
    # x masked, y a plain number
    mx, my = grid.to_mas(x, 51.2)
    assert mx.mask.tolist() == [False, True, False, False]
    inside = grid.contains(x, y)
    assert inside.mask.tolist() == [False, True, False, True] and inside.data[[0, 2]].all()
    # A masked point is no point: never marked nor refused as outside.
    got = grid.to_mas(np.ma.masked_array([11.3, 20.0], mask=[0, 1]), 51.2, outside="raise")
    assert got[0].mask.tolist() == [False, True]
    # A mask with nothing masked gives a plain result.
    got = grid.to_mas(np.ma.masked_array([11.3]), [51.2])
    assert not isinstance(got[0], np.ma.MaskedArray)


@pytest.mark.parametrize("source, format", [
    ("/usr/share/proj/BETA2007.gsb", "NTv2"),
    ("/usr/share/proj/egm96_15.gtx", None),
])
def test_a_grid_of_another_format_is_named(source, format):
    # An NTv2 file once gave "y bounds empty" and nothing more.
    if not Path(source).exists():
        pytest.skip(f"{source} is not installed")
    with pytest.raises(dravin.GridError) as caught:
        dravin.Grid(source)
    if format is None:
        assert not isinstance(caught.value, dravin.NotAGridError)
        return
    e = caught.value
    assert isinstance(e, dravin.NotAGridError) and e.format == format
    assert str(e) == (f"{source}: a source grid in {format} format: make a grid of it with dravin.import_grid "
                      "(or dravin import)")


def test_every_source_format_the_importer_reads_is_named_as_the_library_names_it(tmp_path):
    # By the grid library's one table of marks, NTv1 and CTable2 among them.
    heads = {"NTv2": b"NUM_OREC", "GeoTIFF": b"MM\0+", "NADCON": b" " * 56 + b"NADGRD",
             "NTv1": b"HEADER".ljust(96) + b"W GRID", "CTable2": b"CTABLE V2.0"}
    for format, head in heads.items():
        with pytest.raises(dravin.NotAGridError) as caught:
            dravin.Grid.from_bytes(head + bytes(200))
        assert caught.value.format == format and caught.value.path is None
    path = tmp_path / "grid.dat"
    path.write_bytes(heads["NTv1"] + bytes(200))
    with pytest.raises(dravin.NotAGridError, match="a source grid in NTv1 format"):
        dravin.Grid(path)
    # Short of NTv1's mark at byte 96, the bytes are only a refused grid.
    with pytest.raises(dravin.GridError) as caught:
        dravin.Grid.from_bytes(heads["NTv1"][:101])
    assert not isinstance(caught.value, dravin.NotAGridError)
