#!/usr/bin/env python3
"""The defined-area tag through the tool, on the two-level NTv2 fixture.

usage: tag_cases.py DRAVIN NESTED.gsb WORK_DIR

import writes the tag; info shows it; convert --outside takes a GPS point
outside the source's extent (but inside the frame) as outside; export
--ntv2 writes the systems' names and the source's extent, with the
source's shifts at its nodes.
"""
import os
import struct
import sys

from tool_checks import Checks, run

checks = Checks()
check = checks.check


def ntv2(path):
    """Overview and first subgrid records, and the first subgrid's nodes."""
    b = open(path, "rb").read()
    rec = {}
    for i in range(22):
        name = b[i * 16:i * 16 + 8].decode().strip()
        rec.setdefault(name, b[i * 16 + 8:i * 16 + 16])
    count = struct.unpack("<i", rec["GS_COUNT"][:4])[0]
    nodes = [struct.unpack("<4f", b[352 + 16 * k:368 + 16 * k]) for k in range(count)]
    return rec, nodes


def main():
    dravin, source, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    grid = os.path.join(work, "tagged.grid")
    status, out, err = run([dravin, "import", source, grid])
    check("import", status == 0, err)

    status, out, err = run([dravin, "info", grid])
    check("info shows the area", "defined area (tag in bytes 28-127): x 10 .. 14, y 50 .. 53 degrees" in out, out)
    check("info shows the systems", "systems: GPS is FROM, Mas is TO" in out, out)

    # 9.9 E lies in the frame's margin, outside the source.
    status, out, err = run([dravin, "convert", "-g", grid, "--outside"], b"9.9 51 a\n10.1 51 b\n")
    lines = out.splitlines()
    check("outside the source extent", status == 1 and lines[0] == "* 9.9 51 a" and not lines[1].startswith("*"),
          (status, out, err))
    # Without --outside it passes through unchanged, and is counted so.
    status, out, err = run([dravin, "convert", "-g", grid], b"9.9 51 a\n")
    check("without --outside it passes through", status == 0 and out == "9.9 51 a\n"
          and "1 point outside the grid's defined area" in err and "passed through unchanged" in err, (out, err))

    gsb = os.path.join(work, "tagged.gsb")
    status, out, err = run([dravin, "export", "--ntv2", grid, gsb])
    check("export", status == 0, err)
    rec, nodes = ntv2(gsb)
    want, parent = ntv2(source)
    for name in ("SYSTEM_F", "SYSTEM_T", "S_LAT", "N_LAT", "E_LONG", "W_LONG"):
        check(f"export {name}", rec[name] == want[name], (rec[name], want[name]))
    # On the grid's lattice of 1/8 degree: the parent's nodes are every
    # fourth, and outside the child they carry the parent's shifts.
    check("export spacing", struct.unpack("<d", rec["LAT_INC"])[0] == 450.0, rec["LAT_INC"])
    check("export nodes", len(nodes) == 33 * 25, len(nodes))
    worst = 0.0
    for r in range(7):
        for k in range(9):  # east to west
            lon, lat = 14.0 - 0.5 * k, 50.0 + 0.5 * r
            if 11.0 < lon < 12.5 and 51.0 < lat < 52.0:
                continue
            a = nodes[(4 * r) * 33 + 4 * k]
            b = parent[r * 9 + k]
            worst = max(worst, abs(a[0] - b[0]), abs(a[1] - b[1]))
    check("export shifts are the source's", worst < 1e-6, worst)
    return checks.finish("tag cases")


if __name__ == "__main__":
    sys.exit(main())
