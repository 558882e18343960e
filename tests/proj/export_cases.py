#!/usr/bin/env python3
"""Runs `dravin export --ntv2` and reads what it wrote, field by field, with
its own decoder; checks the shifts against the demo grid's table of samples;
and, where cct is installed, converts the sample points with cct on the
export and with `dravin convert` on the grid.

    export_cases.py DRAVIN DATA_DIR WORK_DIR
"""

import os
import shlex
import shutil
import struct
import subprocess
import sys

DRAVIN, DATA_DIR, WORK_DIR = sys.argv[1:4]
# A cross build's tool runs through its emulator (QEMU, Wine).
TOOL = shlex.split(os.environ.get("DRAVIN_TOOL_EMULATOR", "")) + [DRAVIN]
DEMO_GRID = os.path.join(DATA_DIR, "demo.grid")
DEMO_TABLE = os.path.join(DATA_DIR, "demo_table.csv")
SAMPLE_POINTS = os.path.join(DATA_DIR, "sample_points.txt")
os.makedirs(WORK_DIR, exist_ok=True)

failures = []


def check(name, condition, detail=""):
    if not condition:
        failures.append(f"{name}: {detail}")


def run(args, **kw):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120, **kw)


def read_ntv2(path):
    """(overview fields, subgrid fields, records) of a single-subgrid file."""
    data = open(path, "rb").read()
    def fields(offset, count):
        out = {}
        for i in range(count):
            name = data[offset + 16 * i:offset + 16 * i + 8].decode().strip()
            out[name] = data[offset + 16 * i + 8:offset + 16 * i + 16]
        return out
    overview = fields(0, 11)
    sub = fields(176, 11)
    count = struct.unpack("<i", sub["GS_COUNT"][:4])[0]
    records = [struct.unpack_from("<4f", data, 352 + 16 * i) for i in range(count)]
    end = data[352 + 16 * count:352 + 16 * count + 8].decode()
    return overview, sub, records, end, len(data)


def as_double(raw):
    return struct.unpack("<d", raw)[0]


# The demo grid: S = 4, x 10..14, y 50..53; the export covers the accepted
# range, 10..13.75 and 50..52.75 (the extra row only serves the upper
# corners on 52.75): 16 columns, 12 rows.
out = os.path.join(WORK_DIR, "demo.gsb")
p = run(TOOL + ["export", "--ntv2", DEMO_GRID, out])
check("export exits 0", p.returncode == 0, p.stderr.decode())
overview, sub, records, end, size = read_ntv2(out)
check("NUM_OREC", struct.unpack("<i", overview["NUM_OREC"][:4])[0] == 11)
check("NUM_FILE", struct.unpack("<i", overview["NUM_FILE"][:4])[0] == 1)
check("GS_TYPE", overview["GS_TYPE"] == b"SECONDS ", overview["GS_TYPE"])
check("PARENT", sub["PARENT"] == b"NONE    ", sub["PARENT"])
expected = {"S_LAT": 50 * 3600.0, "N_LAT": 52.75 * 3600.0, "W_LONG": -10 * 3600.0,
            "E_LONG": -13.75 * 3600.0, "LAT_INC": 900.0, "LONG_INC": 900.0}
for name, value in expected.items():
    check(name, as_double(sub[name]) == value, f"{as_double(sub[name])} != {value}")
check("GS_COUNT", len(records) == 16 * 12, len(records))
check("END record", end == "END     ", repr(end))
check("file size", size == 352 + 16 * 16 * 12 + 16, size)

# Each record against the table: rows south to north, inside a row east to
# west; latitude shift, then longitude shift positive west, arc-seconds.
with open(DEMO_TABLE) as f:
    next(f)
    table = {}
    for line in f:
        x, y, sx, sy = map(float, line.split(","))
        table[(round(x * 4), round(y * 4))] = (sx - x, sy - y)
worst = 0.0
for i, (dlat, dlon, alat, alon) in enumerate(records):
    row, k = divmod(i, 16)
    key = (40 + 15 - k, 200 + row)
    if key not in table:
        continue
    dx, dy = table[key]
    worst = max(worst, abs(dlat - dy * 3600), abs(dlon + dx * 3600))
    check(f"record {i} accuracies", alat == 0 and alon == 0)
check("shifts match the table", worst < 1e-6, f"worst {worst} arc-seconds")

# Arguments it refuses, and files it can't read or write: exit status 2.
for name, args in [
        ("no format", ["export", DEMO_GRID, out]),
        ("one operand", ["export", "--ntv2", DEMO_GRID]),
        ("unknown option", ["export", "--gtx", DEMO_GRID, out]),
        ("two formats", ["export", "--ntv2", "--geotiff", DEMO_GRID, out]),
        ("missing grid", ["export", "--ntv2", os.path.join(WORK_DIR, "none.grid"), out]),
        ("unwritable output", ["export", "--ntv2", DEMO_GRID, os.path.join(WORK_DIR, "no", "dir.gsb")])]:
    p = run(TOOL + args)
    check(name, p.returncode == 2 and p.stderr.startswith(b"dravin export: "),
          f"status {p.returncode}, {p.stderr!r}")

# cct on the export and dravin convert on the grid give the same points.
if shutil.which("cct"):
    env = dict(os.environ, PROJ_NETWORK="OFF")
    theirs = run(["cct", "-d", "9", "-z", "0", "-t", "0", "+proj=hgridshift",
                  "+grids=" + os.path.abspath(out), SAMPLE_POINTS], env=env)
    mine = run(TOOL + ["convert", "-d", "9", "-g", DEMO_GRID, SAMPLE_POINTS])
    def points(text):
        rows = []
        for line in text.decode().splitlines():
            parts = line.split()
            try:
                rows.append((float(parts[0]), float(parts[1])))
            except (IndexError, ValueError):
                pass  # a comment, or cct's note on a point it refused
        return rows
    a, b = points(theirs.stdout), points(mine.stdout)
    # cct drops the point outside the grid; dravin passes it through last.
    check("cct converted the points inside", len(a) >= 3 and len(a) == len(b) - 1, (a, b))
    for (ax, ay), (bx, by) in zip(a, b):
        check(f"cct and dravin agree at {bx} {by}", abs(ax - bx) <= 1e-8 and abs(ay - by) <= 1e-8,
              f"{ax} {ay} against {bx} {by}")

for f in failures:
    print("FAIL", f)
print(f"export: {0 if failures else 1} passed, {1 if failures else 0} failed")
sys.exit(1 if failures else 0)
