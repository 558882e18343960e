#!/usr/bin/env python3
"""Directions named by the systems, on proj-data's BETA2007, ntf_r93 and
nzgd2kgrid0005 imported with defaults.

usage: directions_by_system.py DRAVIN PROJ_GRID_DIR WORK_DIR

info names both systems with their EPSG codes (from PROJ's database beside
the grids); convert --from the target system, --to the source system and
-I alone each give PROJ's inverse hgridshift (cct -I) within 1e-9 degrees
on thousands of points, and -I alone is -I --exact to the bit.
"""
import os
import random
import re
import subprocess
import sys

from tool_checks import Checks, run

checks = Checks()
check = checks.check

GRIDS = {  # file: (source system, its code, target system, its code)
    "BETA2007": ("DHDN90", 4314, "ETRS89", 4258),
    "ntf_r93": ("NTF", 4275, "RGF93", 4171),
    "nzgd2kgrid0005": ("NZGD49", 4272, "NZGD2000", 4167),
}


def cct(grid, points, inverse):
    text = "".join(f"{x!r} {y!r} 0 0\n" for x, y in points).encode()
    args = ["cct", "-d", "12"] + (["-I"] if inverse else []) + ["+proj=hgridshift", f"+grids={grid}"]
    p = subprocess.run(args, input=text, capture_output=True, env=dict(os.environ, PROJ_NETWORK="OFF"))
    return [tuple(map(float, line.split()[:2])) for line in p.stdout.decode().splitlines()]


def convert(dravin, grid, points, args):
    text = "".join(f"{x!r} {y!r}\n" for x, y in points).encode()
    status, out, err = run([dravin, "convert", "-g", grid] + args, text)
    return status, out, [tuple(map(float, line.split()[:2])) for line in out.splitlines()], err


def worst(a, b):
    return max(max(abs(p[0] - q[0]), abs(p[1] - q[1])) for p, q in zip(a, b)) if len(a) == len(b) else 1.0


def main():
    dravin, grids, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    for name, (source, source_code, target, target_code) in GRIDS.items():
        gsb = os.path.join(grids, name + ".gsb")
        grid = os.path.join(work, name + ".grid")
        status, out, err = run([dravin, "import", gsb, grid])
        check(f"{name}: import", status == 0, err)
        status, info, err = run([dravin, "info", grid])
        check(f"{name}: info shows both codes", f"GPS is {source} (EPSG:{source_code}), "
              f"Mas is {target} (EPSG:{target_code})" in info, info)
        m = re.search(r"x ([-0-9.e]+) \.\. ([-0-9.e]+), y ([-0-9.e]+) \.\. ([-0-9.e]+) degrees", info)
        west, east, south, north = map(float, m.groups())
        rng = random.Random(name)
        inside = [(rng.uniform(west + 0.05, east - 0.05), rng.uniform(south + 0.05, north - 0.05))
                  for _ in range(3000)]
        targets = cct(gsb, inside, False)
        want = cct(gsb, targets, True)
        check(f"{name}: PROJ converts every point", len(targets) == len(want) == len(inside), len(want))
        exact_text = None
        for args in (["--from", target], ["--from", f"EPSG:{target_code}"], ["--to", source],
                     ["--to", str(source_code)], ["-I"], ["-I", "--exact"]):
            status, out, got, err = convert(dravin, grid, targets, args)
            d = worst(got, want)
            check(f"{name} {args}: PROJ's inverse", status == 0 and d <= 1e-9, (status, d, err))
            if args == ["-I"]:
                alone = out
            if args == ["-I", "--exact"]:
                exact_text = out
        check(f"{name}: -I alone is -I --exact", alone == exact_text)
        # The forward direction by name.
        for args in (["--from", source], ["--to", target]):
            status, out, got, err = convert(dravin, grid, inside, args)
            d = worst(got, targets)
            check(f"{name} {args}: PROJ's forward shift", status == 0 and d <= 1e-9, (status, d, err))
        # A system the grid doesn't have: exit 2, naming the grid's two.
        status, out, got, err = convert(dravin, grid, inside[:1], ["--from", "WGS84"])
        check(f"{name}: an unknown system", status == 2 and f"GPS {source} (EPSG:{source_code})" in err
              and f"Mas {target} (EPSG:{target_code})" in err, (status, err))
    return checks.finish("directions by system")


if __name__ == "__main__":
    sys.exit(main())
