#!/usr/bin/env python3
"""The tool on grid sets: nested NTv2 sources imported with defaults (a set
each), then converted by `dravin convert` forward and with -I --exact,
against PROJ's hgridshift (cct) on the source itself, at random points over
and around the source and on every child's edges: within 1e-8 degrees
where PROJ answers, passed through unchanged where it refuses.  The
exported NTv2 of the set gives PROJ the source's answers again.

Each set names the source's systems with the codes given at import:
info shows them, and --from/--to pick the same directions as the default
and -I.  A set written before sets named their systems (UNNAMED.set, the
first source's import by an older tool) still opens and answers with the
same bits, and names none.

usage: set_tool_cases.py DRAVIN WORK_DIR UNNAMED.set SOURCE.gsb ...
"""
import os
import random
import subprocess
import sys

from tool_checks import Checks, cct, lon_diff, run

checks = Checks()
check = checks.check




def convert_text(grid, points, args=()):
    text = "".join(f"{x!r} {y!r}\n" for x, y in points).encode()
    return run([DRAVIN, "convert", "-g", grid] + list(args), text)


def convert(grid, points, args=()):
    _, out, _ = convert_text(grid, points, args)
    return [tuple(map(float, line.split()[:2])) for line in out.splitlines()]


def directions_by_name(name, grid, pts):
    """--from/--to by name and by code give the default's and -I's bytes;
    a system the set does not name exits 2 naming both of its own."""
    _, forward, _ = convert_text(grid, pts)
    _, inverse, _ = convert_text(grid, pts, ["-I"])
    for args, want in ((["--from", "FROM"], forward), (["--to", "to"], forward), (["--from", "EPSG:4314"], forward),
                       (["--from", "TO"], inverse), (["--to", "4314"], inverse), (["--from", "EPSG:4258"], inverse)):
        status, out, err = convert_text(grid, pts, args)
        check(f"{name}: {' '.join(args)} as {'-I' if want is inverse else 'the default'}",
              status == 0 and out == want and forward != inverse, err)
    status, _, err = convert_text(grid, pts[:1], ["--from", "EPSG:4326"])
    check(f"{name}: an unknown system exits 2 naming the set's two", status == 2 and "FROM (EPSG:4314)" in err
          and "TO (EPSG:4258)" in err, f"{status} {err}")
    return forward


def written_before(unnamed, named, pts, forward):
    """The set an older tool wrote: it opens, names no systems, answers with
    the named set's bits, and --from says it names none."""
    status, info, _ = run([DRAVIN, "info", unnamed])
    check("unnamed set: info lists the members and no systems", status == 0 and info.rstrip().endswith("ok")
          and "member 3: SIBLING" in info and "systems:" not in info, info)
    status, out, _ = convert_text(unnamed, pts)
    check("unnamed set: the named set's bits", status == 0 and out == forward)
    _, inverse, _ = convert_text(named, pts, ["-I"])
    status, out, _ = convert_text(unnamed, pts, ["-I"])
    check("unnamed set: -I the named set's bits", status == 0 and out == inverse)
    status, _, err = convert_text(unnamed, pts[:1], ["--from", "FROM"])
    check("unnamed set: --from exits 2, no systems named", status == 2 and "names no systems" in err, err)




def points_for(info):
    """Random points over the members' box and half a degree around it, and
    points on each child's edges."""
    rng = random.Random(11)
    members = [line for line in info.splitlines() if line.startswith("member ")]
    boxes = []
    for line in members:
        words = line.replace(",", "").split()
        x0, x1 = float(words[words.index("x") + 1]), float(words[words.index("x") + 3])
        y0, y1 = float(words[words.index("y") + 1]), float(words[words.index("y") + 3])
        boxes.append((x0, y0, x1, y1, "parent none" not in line))
    west = min(b[0] for b in boxes) - 0.5
    east = max(b[2] for b in boxes) + 0.5
    south = min(b[1] for b in boxes) - 0.5
    north = max(b[3] for b in boxes) + 0.5
    pts = [(rng.uniform(west, east), rng.uniform(south, north)) for _ in range(3000)]
    for x0, y0, x1, y1, child in boxes:
        if not child:
            continue
        for _ in range(200):
            x, y = rng.uniform(x0, x1), rng.uniform(y0, y1)
            pts += [(x, y0), (x, y1), (x0, y), (x1, y)]
        pts += [(x0, y0), (x0, y1), (x1, y0), (x1, y1)]
    return [(x - 360.0 if x > 180.0 else x, y) for x, y in pts]


def main():
    global DRAVIN
    DRAVIN, work, unnamed = sys.argv[1], sys.argv[2], sys.argv[3]
    os.makedirs(work, exist_ok=True)
    for n, source in enumerate(sys.argv[4:]):
        name = os.path.splitext(os.path.basename(source))[0]
        grid = os.path.join(work, name + ".set")
        status, out, err = run([DRAVIN, "import", source, grid, "--gps-crs", "EPSG:4314", "--mas-crs", "EPSG:4258"])
        check(f"{name}: imported as a set", status == 0 and "a grid set of" in out, out + err)
        status, info, _ = run([DRAVIN, "info", grid])
        check(f"{name}: info lists the members", status == 0 and info.rstrip().endswith("ok"), info)
        check(f"{name}: info names the systems",
              "systems: GPS is FROM (EPSG:4314), Mas is TO (EPSG:4258) (the source grid's source system is GPS)"
              in info, info)
        pts = points_for(info)
        named_forward = directions_by_name(name, grid, pts)
        if n == 0:
            written_before(unnamed, grid, pts, named_forward)
        forward = convert(grid, pts)
        want = cct(source, pts)
        answered = 0
        for (x, y), got, ref in zip(pts, forward, want):
            if ref is None:
                check(f"{name}: passes through where PROJ refuses", got == (x, y), f"{x} {y} -> {got}")
                continue
            answered += 1
            d = max(lon_diff(got[0], ref[0]), abs(got[1] - ref[1]))
            check(f"{name}: forward as PROJ", d <= 1e-8, f"{x} {y}: {got} against {ref}, {d}")
        check(f"{name}: PROJ answers most points", answered > len(pts) // 2, str(answered))
        # Back from PROJ's Mas points: where PROJ's inverse is a preimage
        # under its own forward, the tool's exact inverse is PROJ's.
        mas = [r for r in want if r is not None]
        back = convert(grid, mas, ["-I", "--exact"])
        ref_back = cct(source, mas, inverse=True)
        ref_fwd = cct(source, [r if r is not None else (0.0, 0.0) for r in ref_back])
        compared = 0
        for m, got, ref, f in zip(mas, back, ref_back, ref_fwd):
            if ref is None or f is None or max(lon_diff(f[0], m[0]), abs(f[1] - m[1])) > 1e-11:
                continue
            compared += 1
            d = max(lon_diff(got[0], ref[0]), abs(got[1] - ref[1]))
            check(f"{name}: exact inverse as PROJ's", d <= 1e-8, f"{m}: {got} against {ref}, {d}")
        check(f"{name}: inverses compared", compared > len(mas) // 2, str(compared))
        # Exported back, PROJ reads the source's surface.
        exported = os.path.join(work, name + "-exported.gsb")
        status, out, err = run([DRAVIN, "export", "--ntv2", grid, exported])
        check(f"{name}: exported", status == 0, out + err)
        again = cct(exported, pts)
        same = all((a is None) == (b is None) and (a is None or max(lon_diff(a[0], b[0]), abs(a[1] - b[1])) <= 1e-11)
                   for a, b in zip(again, want))
        check(f"{name}: PROJ on the export as on the source", same)
        print(f"{name}: {len(pts)} points, {answered} PROJ answers, {compared} inverses compared")
    return checks.finish("grid sets through the tool")


if __name__ == "__main__":
    sys.exit(main())
