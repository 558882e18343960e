#!/usr/bin/env python3
"""The tool at the edges of real grids: every NTv2 file of Debian's
proj-data, imported with defaults, and two small sources that cross the
antimeridian, made here.

usage: proj_data_edges.py DRAVIN PROJ_GRID_DIR WORK_DIR

For each source: points inside its extent convert as PROJ's hgridshift
gives them (to 1e-9 degrees); points 0.02 degrees or more outside it,
inside the grid's frame or beyond, pass through unchanged in every
direction, and the closing line counts exactly them; points on the
source's edges, or as far beyond them as PROJ still takes a point, are
inside for --outside too.  Where the
source reaches 180 degrees, longitudes 360 degrees away convert as PROJ
converts them.
"""
import glob
import os
import random
import re
import struct
import subprocess
import sys

from tool_checks import Checks, cct, lon_diff, run

checks = Checks()
check = checks.check




def convert(grid, points, args=()):
    text = "".join(f"{x!r} {y!r}\n" for x, y in points).encode()
    status, out, err = run([DRAVIN, "convert", "-g", grid] + list(args), text)
    return status, out.splitlines(), err




def values(lines):
    return [tuple(map(float, line.split()[:2])) for line in lines]


def extent_of(info):
    m = re.search(r"defined area \(tag in bytes 28-127\): x (\S+) \.\. (\S+), y (\S+) \.\. (\S+) degrees", info)
    return tuple(map(float, m.groups())) if m else None


def outside_points(west, east, south, north):
    """Points 0.02 to 1.5 degrees beyond each side and corner."""
    pts = []
    for d in (0.02, 0.05, 0.2, 0.7, 1.5):
        mx, my = (west + east) / 2, (south + north) / 2
        pts += [(west - d, my), (east + d, my), (mx, south - d), (mx, north + d),
                (west - d, south - d), (east + d, north + d), (west - d, north + d), (east + d, south - d)]
    return pts


def check_source(name, source, grid):
    status, out, err = run([DRAVIN, "import", source, grid])
    check(f"{name}: imports", status == 0, err)
    if status != 0:
        return
    # The summary says which coordinates go into getMas, and with GPS on
    # the target side a grid too far from the source is refused with the
    # way that keeps the source's fidelity.
    check(f"{name}: the summary names getMas's input", "getMas takes " in out and "dravin convert -I" in out, out)
    status, tout, terr = run([DRAVIN, "import", "--gps", "target", source, grid + ".target"])
    check(f"{name}: --gps target written or refused with the way out", status == 0 or
          (status == 1 and "import with --gps source and convert with -I --exact" in terr), (status, terr))
    status, info, err = run([DRAVIN, "info", grid])
    west, east, south, north = extent_of(info)

    # Inside: as PROJ gives it.
    rng = random.Random(name)
    inside = [(west + rng.random() * (east - west), south + rng.random() * (north - south)) for _ in range(300)]
    want = cct(source, inside)
    status, lines, err = convert(grid, inside, ["--outside"])
    worst = 0.0
    for w, line in zip(want, lines):
        if w is not None:
            x, y = map(float, line.split()[:2])
            worst = max(worst, lon_diff(x, w[0]), abs(y - w[1]))
    check(f"{name}: inside agrees with PROJ", status == 0 and worst <= 1e-9 and len(lines) == len(inside),
          (status, worst, err[:300]))

    # Outside by 0.02 degrees or more: PROJ refuses; the tool passes them
    # through unchanged and counts exactly them, in every direction.
    outside = outside_points(west, east, south, north)
    check(f"{name}: PROJ refuses the outside points", all(w is None for w in cct(source, outside)))
    for args in ([], ["-I"], ["-I", "--exact"]):
        status, lines, err = convert(grid, outside, args)
        note = re.search(r"(\d+) points outside the grid's defined area .* passed through unchanged", err)
        got = values(lines)
        check(f"{name}: outside passes through {args}", status == 0 and got == outside
              and note and int(note[1]) == len(outside), (status, [(g, o) for g, o in zip(got, outside) if g != o][:3],
                                                          err[:300]))
        status, lines, err = convert(grid, outside, args + ["--outside"])
        check(f"{name}: outside marked {args}", status == 1 and all(l.startswith("* ") for l in lines), status)

    # On the edges and corners, where PROJ accepts: inside for --outside.
    edges = [(west, south), (east, north), (west, north), (east, south), ((west + east) / 2, north),
             (float(f"{east:.8f}"), (south + north) / 2), (float(f"{west:.8f}"), (south + north) / 2)]
    want = cct(source, edges)
    status, lines, err = convert(grid, edges, ["--outside"])
    accepted = [line for w, line in zip(want, lines) if w is not None]
    check(f"{name}: edges PROJ accepts are inside", status in (0, 1) and accepted and
          not any(l.startswith("*") for l in accepted), (lines, want, err))

    # Just inside and just beyond the tolerance PROJ gives an edge (a
    # hundred-thousandth of the spacings, which the grid carries).
    m = re.search(r"edges: a point within (\S+) degrees beyond one is on it", info)
    check(f"{name}: info shows the edge tolerance", m, info[:500])
    if m:
        t = float(m[1])
        mx, my = (west + east) / 2, (south + north) / 2
        near = [(east + 0.9 * t, my), (west - 0.9 * t, my), (mx, north + 0.9 * t), (mx, south - 0.9 * t)]
        far = max(1.2 * t, 1.2e-7)
        beyond = [(east + far, my), (mx, south - far)]
        status, lines, err = convert(grid, near + beyond, ["--outside"])
        check(f"{name}: within PROJ's edge tolerance as PROJ", all(w is not None for w in cct(source, near))
              and all(w is None for w in cct(source, beyond))
              and [l.startswith("*") for l in lines] == [False] * 4 + [True] * 2, (t, lines, err[:300]))

    # A source that reaches 180 degrees: 360 degrees away is the same place.
    if east >= 180 or west <= -180:
        lon = 180.0 if east >= 180 else -180.0
        y = (south + north) / 2
        far = [(lon - 360 if lon > 0 else lon + 360, y), (lon - 360.5 if lon > 0 else lon + 360.5, y)]
        far = [(x, yy) for x, yy in far if west <= x + (360 if x < west else -360) <= east]
        want = cct(source, far)
        status, lines, err = convert(grid, far, ["--outside"])
        ok = status == 0 and all(w is not None for w in want)
        for (x0, _), w, line in zip(far, want, lines):
            # The answer stays on the input's side of 180.
            if line.startswith("*"):
                ok = False
                continue
            x, yy = map(float, line.split()[:2])
            ok = ok and lon_diff(x, w[0]) <= 1e-9 and abs(yy - w[1]) <= 1e-9 and abs(x - x0) < 0.1
        check(f"{name}: longitudes 360 degrees away", ok, (lines, want, err))


def ntv2(path, west, south, step, columns, rows):
    """A one-subgrid NTv2 file, little-endian, longitudes positive west; a
    smooth shift of a few arc-seconds."""
    def rec(name, value):
        return name.ljust(8).encode() + value

    def i32(v):
        return struct.pack("<ii", v, 0)

    def text(v):
        return v.ljust(8).encode()

    out = [rec("NUM_OREC", i32(11)), rec("NUM_SREC", i32(11)), rec("NUM_FILE", i32(1)),
           rec("GS_TYPE", text("SECONDS")), rec("VERSION", text("NTv2.0")), rec("SYSTEM_F", text("FROM")),
           rec("SYSTEM_T", text("TO"))]
    out += [rec(n, struct.pack("<d", 6378137.0)) for n in ("MAJOR_F", "MINOR_F", "MAJOR_T", "MINOR_T")]
    east = west + (columns - 1) * step
    north = south + (rows - 1) * step
    out += [rec("SUB_NAME", text("ONLY")), rec("PARENT", text("NONE")), rec("CREATED", text("")),
            rec("UPDATED", text("")), rec("S_LAT", struct.pack("<d", south * 3600)),
            rec("N_LAT", struct.pack("<d", north * 3600)), rec("E_LONG", struct.pack("<d", -east * 3600)),
            rec("W_LONG", struct.pack("<d", -west * 3600)), rec("LAT_INC", struct.pack("<d", step * 3600)),
            rec("LONG_INC", struct.pack("<d", step * 3600)), rec("GS_COUNT", i32(columns * rows))]
    for r in range(rows):
        for k in range(columns):
            lon, lat = east - k * step, south + r * step
            out.append(struct.pack("<4f", 2.0 + 0.5 * ((lon * 7) % 3), -3.0 + 0.3 * ((lat * 5) % 2), 0, 0))
    out.append(rec("END", struct.pack("<d", 0)))
    with open(path, "wb") as f:
        f.write(b"".join(out))


def main():
    global DRAVIN
    DRAVIN, grid_dir, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    sources = sorted(glob.glob(os.path.join(grid_dir, "*.gsb")))
    check("proj-data has NTv2 files", len(sources) >= 5, sources)
    # Crossing the antimeridian from either side: 178..182 E, and -182..-178.
    for name, west in (("east_of_180.gsb", 178.0), ("west_of_180.gsb", -182.0)):
        path = os.path.join(work, name)
        ntv2(path, west, -41.0, 0.25, 17, 9)
        sources.append(path)
    for source in sources:
        name = os.path.basename(source)
        check_source(name, source, os.path.join(work, name.replace(".gsb", ".grid")))
    return checks.finish("proj-data edges")


if __name__ == "__main__":
    sys.exit(main())
