#!/usr/bin/python3
"""`dravin import` of NADCON .las/.los pairs made here, proven against GDAL's
LOSLAS reader: GDAL reads each file of the pair back (lattice and every
shift, the .los positive west), and `dravin convert` on the imported grid
matches the bilinear surface of the nodes as GDAL reads them within 1e-9
degrees at random points, on a pair east of Greenwich and one that spans
longitude 0; either file of the pair names both.  Damaged pairs are
refused, each with its reason.

    nadcon_cases.py DRAVIN WORK_DIR
"""

import math
import os
import random
import re
import struct
import subprocess
import sys

from osgeo import gdal

gdal.UseExceptions()

DRAVIN, WORK = sys.argv[1:3]
os.makedirs(WORK, exist_ok=True)
LIMIT = 1e-9
failures = []


def check(name, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + name + (f": {detail}" if detail else ""))
    if not ok:
        failures.append(name)


def f32(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


class Pair:
    """A lattice and its shifts, arc-seconds (longitude positive west, as
    the .los holds it), node (column, row) from the south-west."""

    def __init__(self, west, south, step_lon, step_lat, columns, rows, seed):
        self.west, self.south, self.step_lon, self.step_lat = west, south, step_lon, step_lat
        self.columns, self.rows = columns, rows
        rng = random.Random(seed)
        a, b, c = rng.uniform(0.5, 2), rng.uniform(0.5, 2), rng.uniform(-3, 3)
        # Smooth but curved, so that a node or axis mixed up shows.
        self.lat = [[f32(c + 0.8 * math.sin(a * (west + i * step_lon)) * math.cos(b * (south + j * step_lat)))
                     for i in range(columns)] for j in range(rows)]
        self.lon = [[f32(-c + 1.3 * math.cos(b * (west + i * step_lon)) + 0.05 * j) for i in range(columns)]
                    for j in range(rows)]

    def file_bytes(self, values, counts=None, lattice=None):
        columns, rows, planes = counts or (self.columns, self.rows, 1)
        record = 4 * (self.columns + 1)
        head = b"NADCON EXTRACTED REGION".ljust(56) + b"NADGRD  "
        head += struct.pack("<3i", columns, rows, planes)
        head += struct.pack("<5f", *(lattice or (self.west, self.step_lon, self.south, self.step_lat, 0.0)))
        out = head.ljust(record, b"\0")
        for row in values:
            out += struct.pack("<i", 0) + struct.pack(f"<{len(row)}f", *row)
        return out

    def write(self, stem, las=None, los=None):
        open(stem + ".las", "wb").write(las if las is not None else self.file_bytes(self.lat))
        open(stem + ".los", "wb").write(los if los is not None else self.file_bytes(self.lon))


def gdal_nodes(path):
    """(west node, south node, steps, rows from the south) as GDAL reads it."""
    ds = gdal.Open(path)
    gt = ds.GetGeoTransform()
    band = ds.GetRasterBand(1)
    values = band.ReadAsArray().tolist()[::-1]
    west, north = gt[0] + gt[1] / 2, gt[3] + gt[5] / 2
    south = north + gt[5] * (ds.RasterYSize - 1)
    return west, south, gt[1], -gt[5], values, band.GetDescription(), band.GetMetadataItem("positive_value")


def bilinear(west, south, sx, sy, values, x, y):
    fx, fy = (x - west) / sx, (y - south) / sy
    i, j = min(int(fx), len(values[0]) - 2), min(int(fy), len(values) - 2)
    u, v = fx - i, fy - j
    return ((1 - u) * (1 - v) * values[j][i] + u * (1 - v) * values[j][i + 1] +
            (1 - u) * v * values[j + 1][i] + u * v * values[j + 1][i + 1])


def run(args):
    return subprocess.run(args, capture_output=True, text=True, timeout=120)


def check_pair(name, pair):
    stem = os.path.join(WORK, name)
    pair.write(stem)
    lw, ls, lsx, lsy, lat, lat_name, _ = gdal_nodes(stem + ".las")
    ow, os_, osx, osy, lon, lon_name, sign = gdal_nodes(stem + ".los")
        # GDAL's transform holds the float32 values in double: within a
    # millionth of a node the same.
    lattice = (f32(pair.west), f32(pair.south), f32(pair.step_lon), f32(pair.step_lat))
    check(f"{name}: GDAL reads the lattice", (lw, ls, lsx, lsy) == (ow, os_, osx, osy) and
          all(abs(a - b) < 1e-6 * lsy for a, b in zip((lw, ls, lsx, lsy), lattice)), f"{(lw, ls, lsx, lsy)}")
    check(f"{name}: GDAL reads every shift", lat == pair.lat and lon == pair.lon)
    check(f"{name}: GDAL names the bands", lat_name.startswith("Latitude") and lon_name.startswith("Longitude")
          and sign == "west", f"{lat_name!r}, {lon_name!r}, positive {sign}")

    grids = {}
    for ext in ("las", "los"):
        grid = f"{stem}-from-{ext}.grid"
        p = run([DRAVIN, "import", f"{stem}.{ext}", grid])
        check(f"{name}: imports from the .{ext}", p.returncode == 0 and "NADCON, 1 subgrid" in p.stdout,
              p.stderr.strip() or p.stdout.splitlines()[0])
        grids[ext] = grid
    if not all(os.path.exists(g) for g in grids.values()):
        return
    check(f"{name}: either file gives the same grid",
          open(grids["las"], "rb").read() == open(grids["los"], "rb").read())

    # Inside both the lattice as GDAL reads it (float32 in double) and as
    # the importer takes it (whole arc-seconds where float32 rounds them).
    rng = random.Random(name)
    west, south = max(lw, pair.west), max(ls, pair.south)
    east = min(lw + lsx * (pair.columns - 1), pair.west + pair.step_lon * (pair.columns - 1))
    north = min(ls + lsy * (pair.rows - 1), pair.south + pair.step_lat * (pair.rows - 1))
    points = [(rng.uniform(west, east), rng.uniform(south, north)) for _ in range(2000)]
    # Nodes too: the lattice's own lines.
    points += [(pair.west + pair.step_lon * i, pair.south + pair.step_lat * j)
               for i in range(1, pair.columns - 1, 3) for j in range(1, pair.rows - 1, 3)]
    text = "".join(f"{x:.12f} {y:.12f}\n" for x, y in points)
    p = subprocess.run([DRAVIN, "convert", "-g", grids["las"], "-d", "12"], input=text, capture_output=True,
                       text=True, timeout=120)
    got = [tuple(map(float, line.split()[:2])) for line in p.stdout.splitlines()]
    worst = 0.0
    for (x, y), (gx, gy) in zip(points, got):
        ex = x - bilinear(lw, ls, lsx, lsy, lon, x, y) / 3600
        ey = y + bilinear(lw, ls, lsx, lsy, lat, x, y) / 3600
        worst = max(worst, abs(gx - ex), abs(gy - ey))
    check(f"{name}: dravin convert against the nodes' bilinear surface",
          len(got) == len(points) and worst <= LIMIT, f"largest difference {worst:.2e} degrees over {len(got)} points")


check_pair("europe", Pair(5.0, 44.0, 0.25, 0.125, 33, 25, 1))
check_pair("greenwich", Pair(-2.5, 49.5, 0.25, 0.25, 30, 14, 2))
# 10' spacing and an origin at 8 20' W, which float32 holds only rounded:
# read as the whole arc-seconds they round, they give S = 6.  Near the
# equator, where the grid file's float32 positions hold 1/6 degree to a
# grid unit (the expectation's lattice is GDAL's float32 one: 3e-10 apart).
check_pair("sixth-degree", Pair(-25 / 3, 2.5, 1 / 6, 1 / 6, 40, 20, 5))

# Damaged pairs: each refused with its reason, status 1, nothing written.
base = Pair(-2.5, 49.5, 0.25, 0.25, 30, 14, 3)
good_las, good_los = base.file_bytes(base.lat), base.file_bytes(base.lon)
nan_lat = [row[:] for row in base.lat]
nan_lat[5][7] = float("nan")
narrow = Pair(0.0, 50.0, 0.5, 0.5, 12, 4, 4)
damaged = [
    ("no .los beside it", good_las, None, r"its pair .*\.los: No such file"),
    ("lattices differ", good_las, base.file_bytes(base.lon, lattice=(-2.5, 0.5, 49.5, 0.25, 0.0)),
     r"different lattices"),
    ("truncated .las", good_las[:-20], good_los, r"\.las: shorter than its rows"),
    ("two z planes", base.file_bytes(base.lat, counts=(30, 14, 2)), good_los, r"z count 2 \(1 expected\)"),
    ("rotated", good_las, base.file_bytes(base.lon, lattice=(-2.5, 0.25, 49.5, 0.25, 5.0)), r"rotated lattice"),
    ("a NaN shift", base.file_bytes(nan_lat), good_los, r"row 5, column 7 is not finite"),
    (".los of another format", good_las, b"NUM_OREC" + good_los[8:56] + b"NADGRX" + good_los[62:],
     r"\.los: not a NADCON file"),
    ("fewer columns than the header", narrow.file_bytes(narrow.lat), narrow.file_bytes(narrow.lon),
     r"12 columns: records shorter than the header"),
    ("a row count past the file", base.file_bytes(base.lat, counts=(30, 1000000, 1)), good_los,
     r"\.las: shorter than its rows"),
]
for name, las, los, reason in damaged:
    stem = os.path.join(WORK, "damaged-" + re.sub(r"\W+", "-", name))
    for ext in ("las", "los"):
        if os.path.exists(f"{stem}.{ext}"):
            os.remove(f"{stem}.{ext}")
    open(stem + ".las", "wb").write(las)
    if los is not None:
        open(stem + ".los", "wb").write(los)
    out = stem + ".grid"
    p = run([DRAVIN, "import", stem + ".las", out])
    check(f"damaged pair refused: {name}", p.returncode == 1 and re.search(reason, p.stderr) is not None
          and not os.path.exists(out), f"status {p.returncode}, {p.stderr.strip()!r}")
# A NADCON file under another name: its pair can't be found.
odd = os.path.join(WORK, "odd.dat")
open(odd, "wb").write(good_las)
p = run([DRAVIN, "import", odd, os.path.join(WORK, "odd.grid")])
check("a NADCON file named neither .las nor .los", p.returncode == 1 and "named neither" in p.stderr, p.stderr.strip())

if failures:
    print(f"{len(failures)} checks failed")
    sys.exit(1)
print("all checks passed")
