#!/usr/bin/env python3
"""The defined-area tag through the tool, on the two-level NTv2 fixture.

usage: tag_cases.py DRAVIN NESTED.gsb WORK_DIR

import writes the tag; info shows it; convert --outside takes a GPS point
outside the source's extent (but inside the frame) as outside; export
--ntv2 writes the systems' names and the source's extent, with the
source's shifts at its nodes.  The systems' EPSG codes come from the
options or from a proj.db beside the source.
"""
import os
import shutil
import sqlite3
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
    code_cases(dravin, source, work)
    return checks.finish("tag cases")


def systems_line(dravin, grid):
    status, out, err = run([dravin, "info", grid])
    return next((l for l in out.splitlines() if l.startswith("systems:")), out + err)


def proj_db(path, rows):
    """A proj.db with the tables the import reads: rows of (grid, source
    code, source name, target code, target name, deprecated)."""
    if os.path.exists(path):
        os.remove(path)
    db = sqlite3.connect(path)
    db.executescript("""
        CREATE TABLE geodetic_crs(auth_name TEXT, code TEXT, name TEXT);
        CREATE TABLE grid_transformation(auth_name TEXT, code TEXT, grid_name TEXT, deprecated INTEGER,
            source_crs_auth_name TEXT, source_crs_code TEXT, target_crs_auth_name TEXT, target_crs_code TEXT);
        CREATE TABLE grid_alternatives(original_grid_name TEXT, proj_grid_name TEXT, old_proj_grid_name TEXT);
        INSERT INTO grid_alternatives VALUES ('nested_old.gsb', 'xx_nested.tif', 'nested.gsb');""")
    for i, (grid, sc, sn, tc, tn, dep) in enumerate(rows):
        db.execute("INSERT OR IGNORE INTO geodetic_crs VALUES ('EPSG', ?, ?)", (str(sc), sn))
        db.execute("INSERT OR IGNORE INTO geodetic_crs VALUES ('EPSG', ?, ?)", (str(tc), tn))
        db.execute("INSERT INTO grid_transformation VALUES ('EPSG', ?, ?, ?, 'EPSG', ?, 'EPSG', ?)",
                   (str(i), grid, dep, str(sc), str(tc)))
    db.commit()
    db.close()


def code_cases(dravin, source, work):
    grid = os.path.join(work, "coded.grid")
    # Given at import, by side; --gps target swaps the sides, not the codes.
    for gps, want in (("source", "systems: GPS is FROM (EPSG:4275), Mas is TO (EPSG:4171)"),
                      ("target", "systems: GPS is TO (EPSG:4275), Mas is FROM (EPSG:4171)")):
        status, out, err = run([dravin, "import", source, grid, "--gps", gps, "--max-error", "1000",
                                "--gps-crs", "EPSG:4275", "--mas-crs", "4171"])
        check(f"codes given, gps {gps}", status == 0, err)
        check(f"info shows the given codes, gps {gps}", systems_line(dravin, grid).startswith(want),
              systems_line(dravin, grid))
    # The GeoTIFF export writes the codes as GeoTIFF keeps them (the GPS
    # system's GeoKey, target_crs_epsg_code), and they import back; GDAL
    # then names the real datum.
    run([dravin, "import", source, grid, "--gps-crs", "EPSG:4275", "--mas-crs", "EPSG:4171"])
    tif = os.path.join(work, "coded.tif")
    status, out, err = run([dravin, "export", "--geotiff", grid, tif])
    check("geotiff export", status == 0, err)
    back = os.path.join(work, "coded_back.grid")
    status, out, err = run([dravin, "import", tif, back])
    check("the geotiff's codes import back", systems_line(dravin, back).startswith(
        "systems: GPS is FROM (EPSG:4275), Mas is EPSG:4171"), (err, systems_line(dravin, back)))
    if shutil.which("gdalinfo"):
        status, out, err = run(["gdalinfo", tif])
        check("gdalinfo names the datum", 'GEOGCRS["NTF"' in out and "Clarke 1880" in out
              and "target_crs_epsg_code=4171" in out, out[:400])
    for bad in ("EPSG:", "EPSG:0", "4x", "1234567"):
        status, out, err = run([dravin, "import", source, grid, "--gps-crs", bad])
        check(f"--gps-crs {bad} refused", status == 2 and "--gps-crs needs an EPSG code" in err, (status, err))

    # From a proj.db beside the source, for its file name or another name
    # of the same grid; of several transformations the one whose systems
    # are the source's (FROM, TO), the deprecated ones only when no other
    # matches.  Several that don't match, or none for the file: no codes.
    here = os.path.join(work, "db")
    os.makedirs(here, exist_ok=True)
    nested = os.path.join(here, "nested.gsb")
    shutil.copyfile(source, nested)
    rows = [
        ("nested.gsb", 1111, "FROM (1950)", 2222, "TO", 0),
        ("nested.gsb", 1111, "FROM (1950)", 3333, "WGS 84", 0),
        ("nested.gsb", 1111, "FROM (1950)", 4444, "TO", 1),
    ]
    db_cases = [
        ("the matching one", rows, "(EPSG:1111)", "(EPSG:2222)"),
        ("by another name", [("xx_nested.tif",) + r[1:] for r in rows], "(EPSG:1111)", "(EPSG:2222)"),
        ("letters' case aside", [("Nested.GSB",) + r[1:] for r in rows], "(EPSG:1111)", "(EPSG:2222)"),
        ("the only one", [rows[1]], "(EPSG:1111)", "(EPSG:3333)"),
        ("none matching", [rows[1], ("nested.gsb", 5555, "OTHER", 3333, "WGS 84", 0)], None, None),
        ("not this file", [("other.gsb",) + rows[0][1:]], None, None),
    ]
    for name, table, gps_code, mas_code in db_cases:
        proj_db(os.path.join(here, "proj.db"), table)
        status, out, err = run([dravin, "import", nested, grid])
        line = systems_line(dravin, grid)
        if gps_code is None:
            check(f"proj.db {name}", status == 0 and line.startswith("systems: GPS is FROM, Mas is TO ("), line)
        else:
            check(f"proj.db {name}", status == 0 and line.startswith(
                f"systems: GPS is FROM {gps_code}, Mas is TO {mas_code}"), line)
            check(f"import reports the codes, {name}", f"FROM {gps_code} -> TO {mas_code}" in out, out)
    # A code given wins over the database's.
    proj_db(os.path.join(here, "proj.db"), rows)
    status, out, err = run([dravin, "import", nested, grid, "--mas-crs", "EPSG:9999"])
    check("a given code wins", systems_line(dravin, grid).startswith(
        "systems: GPS is FROM (EPSG:1111), Mas is TO (EPSG:9999)"), systems_line(dravin, grid))
    # A damaged database is no database.
    with open(os.path.join(here, "proj.db"), "wb") as f:
        f.write(b"not a database" * 100)
    status, out, err = run([dravin, "import", nested, grid])
    check("a damaged proj.db is ignored", status == 0 and systems_line(dravin, grid).startswith(
        "systems: GPS is FROM, Mas is TO ("), (status, err, systems_line(dravin, grid)))

    # A source that names no systems: the report says nothing of them
    # rather than ",  -> ".
    b = bytearray(open(source, "rb").read())
    for k in range(22):
        if bytes(b[k * 16:k * 16 + 8]) in (b"SYSTEM_F", b"SYSTEM_T"):
            b[k * 16 + 8:k * 16 + 16] = b" " * 8
    unnamed = os.path.join(work, "unnamed.gsb")
    open(unnamed, "wb").write(bytes(b))
    status, out, err = run([dravin, "import", unnamed, grid])
    first = out.splitlines()[0] if out else err
    check("no names, no arrow", status == 0 and "->" not in first and not first.rstrip().endswith(","), first)
    check("info without names", systems_line(dravin, grid).startswith("systems: GPS is unnamed, Mas is unnamed"),
          systems_line(dravin, grid))
    status, out, err = run([dravin, "convert", "-g", grid, "--from", "FROM"], b"10.5 51\n")
    check("--from on a grid without names", status == 2 and "names no systems" in err, (status, err))


if __name__ == "__main__":
    sys.exit(main())
