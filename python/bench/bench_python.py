"""Speed of the Python package, in one run:

- dravin.Grid.to_mas on one point, 100 points and 10^6 points of the demo
  grid, new output arrays each call, against pyproj's Transformer.transform
  over the grid's NTv2 export on the same points, and against the same call
  through the general path (the one for inputs the fast path leaves);
- dravin.Grid.to_mas on 10^6 random points against pyproj's
  Transformer.transform on +proj=hgridshift over the grid's NTv2 export (one
  thread each), and against the grid API's own time for the same call from
  C (bench/grid_call.c, arrays allocated once);
- dravin.Grid.to_gps(exact=True) against pyproj's inverse on the same
  grids, both iterating;
- Dask on a LocalCluster of 4 worker processes against 1 worker, on
  in-memory partitions of random points (10^8 by default).

usage: python bench/bench_python.py [--points N] [--dask-points N] [--no-dask]
Run with the interpreter the package is installed into.
"""
from __future__ import annotations

import argparse
import statistics
import subprocess
import sys
import tempfile
import time
import timeit
from pathlib import Path
from typing import Optional

import numpy as np

import dravin

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "python" / "tests"))
import grids  # noqa: E402  (the tests' grid writer)

# The benchmarks' cache-resident layout: 10 x 10 degrees, S = 10.
CACHE_RESIDENT = grids.Layout("cache_resident", 10, 10, 20, 45, 55)
NATIONAL = Path("/usr/share/proj/BETA2007.gsb")


def median_time(fn, repeats: int) -> float:
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def random_points(grid: dravin.Grid, n: int, seed: int = 1):
    # Where the grid has data: PROJ gives inf outside its source.
    r = grid.defined_area or grid.accepted_range
    rng = np.random.default_rng(seed)
    return rng.uniform(r.x_min, r.x_max, n), rng.uniform(r.y_min, r.y_max, n)


def grid_library() -> Path:
    # The copy of the grid library the package carries and links to.
    return next((Path(dravin.__file__).parent / "_lib").glob("*DravinGrid*"))


def compile_c(folder: Path) -> Path:
    program = folder / "grid_call"
    subprocess.check_call(["cc", "-O2", "-std=c99", "-I", str(REPO / "include"),
                           str(Path(__file__).with_name("grid_call.c")), "-ldl", "-o", str(program)])
    return program


def verdict(ratio: float, goal: Optional[float]) -> str:
    return "" if goal is None else f" (goal ≥ {goal:g}×: {'met' if ratio >= goal else 'NOT MET'})"


def compare_one_grid(name: str, grid_file: Path, folder: Path, program: Path, n: int,
                     rounds: int, goal: Optional[float] = None) -> list:
    import pyproj

    gsb = folder / f"{grid_file.stem}.gsb"
    grid = dravin.Grid(grid_file)
    grid.export_ntv2(gsb)
    x, y = random_points(grid, n)
    points = folder / "points.bin"
    np.concatenate([x, y]).tofile(points)
    out = (np.empty(n), np.empty(n))

    def c_call(fresh: int) -> float:
        return float(subprocess.check_output(
            [str(program), str(grid_library()), str(grid_file), str(points), str(n), "5",
             str(fresh)])) / 1e9 * n

    # The four timings in turns, each round's median of five, so that the
    # load of a shared machine falls on all of them alike.
    kinds = {"python": lambda: median_time(lambda: grid.to_mas(x, y), 5),
             "python out": lambda: median_time(lambda: grid.to_mas(x, y, out=out), 5),
             "c": lambda: c_call(0), "c fresh": lambda: c_call(1)}
    seen = {kind: [] for kind in kinds}
    for _ in range(rounds):
        for kind, timed in kinds.items():
            seen[kind].append(timed())
    ns = {kind: statistics.median(v) / n * 1e9 for kind, v in seen.items()}

    pipeline = ("+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad"
                f" +step +proj=hgridshift +grids={gsb}"
                " +step +proj=unitconvert +xy_in=rad +xy_out=deg")
    transformer = pyproj.Transformer.from_pipeline(pipeline)
    px, py = transformer.transform(x, y)
    mx, my = grid.to_mas(x, y)
    agree = max(np.max(np.abs(px - mx)), np.max(np.abs(py - my)))
    proj_ns = median_time(lambda: transformer.transform(x, y), 3) / n * 1e9
    # Like with like for the inverse: the exact inverse against PROJ's, which
    # iterates too.
    exact_ns = median_time(lambda: grid.to_gps(mx, my, exact=True), 3) / n * 1e9
    proj_inverse_ns = median_time(lambda: transformer.transform(mx, my, direction="INVERSE"), 3) / n * 1e9
    return [
        (f"`Grid.to_gps(..., exact=True)`, {name}", exact_ns, "pyproj `Transformer.transform`, inverse",
         proj_inverse_ns, f"{proj_inverse_ns / exact_ns:.2f}× faster"),
        (f"`Grid.to_mas`, {name}, {n:.0e} points", ns["python"], "pyproj `Transformer.transform`",
         proj_ns, f"{proj_ns / ns['python']:.1f}× faster{verdict(proj_ns / ns['python'], goal)}"),
        (f"`Grid.to_mas`, {name}, new output arrays", ns["python"],
         "`dravin_grid_convert` from C, new output arrays", ns["c fresh"],
         f"{ns['python'] / ns['c fresh']:.2f}× its time"),
        (f"`Grid.to_mas(..., out=)`, {name}", ns["python out"],
         "`dravin_grid_convert` from C, arrays allocated once", ns["c"],
         f"{ns['python out'] / ns['c']:.2f}× its time"),
        (f"(largest difference from pyproj, {name})", None, f"{agree:.2g} degrees", None, ""),
    ]


def best_time(fn, number: int, repeats: int = 7) -> float:
    """The best of repeats runs of number calls, a call's seconds."""
    return min(timeit.repeat(fn, number=number, repeat=repeats)) / number


def compare_calls(folder: Path) -> list:
    import pyproj

    import dravin.grid

    demo = REPO / "data" / "demo.grid"
    gsb = folder / "demo.gsb"
    dravin.Grid(demo).export_ntv2(gsb)
    transformer = pyproj.Transformer.from_pipeline(
        "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad"
        f" +step +proj=hgridshift +grids={gsb}"
        " +step +proj=unitconvert +xy_in=rad +xy_out=deg")
    grid = dravin.Grid(demo)
    fast = dravin.grid.fast_convert
    rows = []
    for n in (1, 100, 1_000_000):
        if n == 1:
            x, y = 11.3, 51.2
        else:
            x, y = random_points(grid, n)
        number = max(1, 200_000 // n)
        times = {}
        # In turns, so that the machine's load falls on all alike.
        for _ in range(3):
            for kind in ("fast", "general", "pyproj"):
                if kind == "pyproj":
                    fn = lambda: transformer.transform(x, y)  # noqa: E731
                else:
                    dravin.grid.fast_convert = fast if kind == "fast" else None
                    fn = lambda: grid.to_mas(x, y)  # noqa: E731
                t = best_time(fn, number)
                times[kind] = min(times.get(kind, t), t)
        dravin.grid.fast_convert = fast
        what = "one point" if n == 1 else f"{n:.0e} points" if n > 100 else f"{n} points"
        scale = 1e6 if n == 1 else 1e9 / n
        unit = " µs" if n == 1 else " ns/point"
        rows.append((f"`Grid.to_mas`, demo grid, {what}, new outputs", times["fast"] * scale,
                     "pyproj `Transformer.transform`", times["pyproj"] * scale,
                     f"{times['pyproj'] / times['fast']:.1f}× faster", unit))
        rows.append((f"`Grid.to_mas`, demo grid, {what}, new outputs", times["fast"] * scale,
                     "the same through the general path", times["general"] * scale,
                     f"{times['general'] / times['fast']:.1f}× faster", unit))
    return rows


def dask_run(grid_file: Path, points: int, workers: int, partitions: int) -> float:
    import dask.dataframe as dd
    import pandas as pd
    from distributed import Client, LocalCluster, wait

    import dravin.dask

    rows = points // partitions

    def part(i: int) -> pd.DataFrame:
        rng = np.random.default_rng(i)
        return pd.DataFrame({"lon": rng.uniform(10, 19.9, rows), "lat": rng.uniform(45, 54.9, rows)})

    with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                      dashboard_address=None, silence_logs=40,
                      memory_limit=f"{max(3, 10 // workers)}GiB") as cluster, \
            Client(cluster) as client:
        ddf = dd.from_map(part, range(partitions)).persist()
        wait(ddf)
        times = []
        for rep in range(3):
            # A suffix of its own each time: the same graph again would find
            # the last result still held by the workers.
            start = time.perf_counter()
            out = dravin.dask.to_mas(ddf, grid_file, x="lon", y="lat", suffix=f"_mas{rep}").persist()
            wait(out)
            times.append(time.perf_counter() - start)
            del out
        return statistics.median(times)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--points", type=int, default=1_000_000)
    parser.add_argument("--dask-points", type=int, default=100_000_000)
    parser.add_argument("--partitions", type=int, default=100)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--no-dask", action="store_true")
    parser.add_argument("--calls-only", action="store_true",
                        help="only the calls on the demo grid against pyproj")
    args = parser.parse_args()

    rows = []
    with tempfile.TemporaryDirectory() as tmp:
        folder = Path(tmp)
        program = compile_c(folder)
        rows += compare_calls(folder)
        if not args.calls_only:
            cache_grid = grids.write_grid(folder, CACHE_RESIDENT, grids.smooth_offsets)
            rows += compare_one_grid("cache-resident grid", cache_grid, folder, program, args.points,
                                     args.rounds)
            if NATIONAL.exists():
                national = folder / "beta2007.grid"
                dravin.import_grid(NATIONAL, national)
                # The goal: 10^6 fresh points on an imported real grid.
                rows += compare_one_grid("BETA2007 (proj-data)", national, folder, program, args.points,
                                         args.rounds, goal=30)
            else:
                print(f"(no {NATIONAL}: the national grid is left out)")
            if not args.no_dask:
                one = dask_run(cache_grid, args.dask_points, 1, args.partitions)
                four = dask_run(cache_grid, args.dask_points, 4, args.partitions)
                rows.append((f"Dask, 4 worker processes, {args.dask_points:.0e} points", four * 1e3,
                             "1 worker process", one * 1e3, f"{one / four:.2f}× faster"))

    print("| measurement | time | baseline, same run | time | ratio |")
    print("|---|---:|---|---:|---|")
    for what, t, base, tb, ratio, *given in rows:
        unit = given[0] if given else " ms" if what.startswith("Dask") else " ns/point"
        ts = f"{t:.2f}{unit}" if t is not None else ""
        tbs = f"{tb:.2f}{unit}" if tb is not None else ""
        print(f"| {what} | {ts} | {base} | {tbs} | {ratio} |")


if __name__ == "__main__":
    main()
