#!/usr/bin/env python3
"""`dravin import` on hostile sources, made here byte by byte (tiny ones,
compressed bombs that decode to 1000 times their size, extents off the
Earth, a projected CRS): each is refused with its reason and exit status 1,
within 64 MB of peak resident memory and 2 seconds, and leaves no output
file.  Also: libtiff's own
reason for damaged compressed data, a report that can't be written
(exit 2 with the reason), 1600 scattered subgrids imported in seconds, and
a run of identical per-line errors of convert summed up.

    hostile_sources.py DRAVIN WORK_DIR [--no-bounds] [REGRESSIONS_DIR]

With REGRESSIONS_DIR the hostile files of at most 16 kB are also written
there (the fuzz targets' regression inputs,
tests/fuzz/regressions/{ntv2,geotiff,nadcon}).  With
--no-bounds (a sanitized or unoptimised tool) memory and times are shown,
not checked.
"""

import os
import re
import struct
import subprocess
import sys
import time
import zlib

DRAVIN, WORK = sys.argv[1:3]
BOUNDED = "--no-bounds" not in sys.argv[3:]
rest = [a for a in sys.argv[3:] if a != "--no-bounds"]
REGRESSIONS = rest[0] if rest else None
PEAK_MB = 64
SECONDS = 2.0
os.makedirs(WORK, exist_ok=True)
failures = []


def check(name, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + name + (f": {detail}" if detail else ""))
    if not ok:
        failures.append(name)


# ---- NTv2 -------------------------------------------------------------------

def ntv2(subgrids):
    """An NTv2 file, little-endian: subgrids are (name, south, north, east,
    west, lat_inc, lon_inc, nodes) in arc-seconds, longitudes positive west,
    nodes (lat shift, lon shift west) from the south-east corner."""
    def rec(name, value):
        return name.ljust(8).encode() + value

    def i32(name, v):
        return rec(name, struct.pack("<ii", v, 0))

    def f64(name, v):
        return rec(name, struct.pack("<d", v))

    def word(name, v):
        return rec(name, v.ljust(8).encode())

    out = (i32("NUM_OREC", 11) + i32("NUM_SREC", 11) + i32("NUM_FILE", len(subgrids)) + word("GS_TYPE", "SECONDS")
           + word("VERSION", "NTv2.0") + word("SYSTEM_F", "A") + word("SYSTEM_T", "B") + f64("MAJOR_F", 6378137.0)
           + f64("MINOR_F", 6356752.3) + f64("MAJOR_T", 6378137.0) + f64("MINOR_T", 6356752.3))
    for name, south, north, east, west, lat_inc, lon_inc, nodes in subgrids:
        out += (word("SUB_NAME", name) + word("PARENT", "NONE") + word("CREATED", "") + word("UPDATED", "")
                + f64("S_LAT", south) + f64("N_LAT", north) + f64("E_LONG", east) + f64("W_LONG", west)
                + f64("LAT_INC", lat_inc) + f64("LONG_INC", lon_inc) + i32("GS_COUNT", len(nodes)))
        for lat, lon in nodes:
            out += struct.pack("<ffff", lat, lon, 0.0, 0.0)
    return out


# ---- TIFF -------------------------------------------------------------------

SHORT, LONG, DOUBLE, ASCII = 3, 4, 12, 2
METADATA = ('<GDALMetadata><Item name="TYPE">HORIZONTAL_OFFSET</Item>'
            '<Item name="DESCRIPTION" sample="0">latitude_offset</Item>'
            '<Item name="DESCRIPTION" sample="1">longitude_offset</Item></GDALMetadata>')


def tiff(width, length, samples=2, tile=None, compression=1, data=b"\0" * 32, scale=(0.25, 0.25),
         byte_count=None, tie=(10.0, 50.0), geokeys=((1025, 2),), striles=1, rows_per_strip=None, bits=32,
         photometric=1):
    """A little-endian GeoTIFF of float32 samples (float64 with bits=64),
    photometric MinIsBlack unless given: strips of rows_per_strip
    rows (one strip by default), or tiles of tile x tile pixels; data is the
    stored bytes of each of the striles strips or tiles, each its own copy.
    geokeys are (key, value) pairs held in the key directory."""
    keys = [1, 1, 0, len(geokeys)]
    for key, value in sorted(geokeys):
        keys += [key, 0, 1, value]
    entries = [
        (256, LONG, [width]), (257, LONG, [length]), (258, SHORT, [bits] * samples),
        (259, SHORT, [compression]), (262, SHORT, [photometric]), (277, SHORT, [samples]), (284, SHORT, [1]),
        (339, SHORT, [3] * samples),
        (33550, DOUBLE, [scale[0], scale[1], 0.0]),
        (33922, DOUBLE, [0.0, 0.0, 0.0, tie[0], tie[1], 0.0]),
        (34735, SHORT, keys),
        (42112, ASCII, METADATA),
    ]
    offsets, counts = ["DATA"] * striles, [byte_count or len(data)] * striles
    if tile:
        entries += [(322, LONG, [tile]), (323, LONG, [tile]), (324, LONG, offsets), (325, LONG, counts)]
    else:
        entries += [(273, LONG, offsets), (278, LONG, [rows_per_strip or length]), (279, LONG, counts)]
    entries.sort()
    sizes = {SHORT: 2, LONG: 4, DOUBLE: 8, ASCII: 1}
    ifd_at = 8
    extra_at = ifd_at + 2 + 12 * len(entries) + 4
    extra = b""
    data_at = None
    body = struct.pack("<H", len(entries))
    packed = []
    for tag, kind, values in entries:
        if kind == ASCII:
            raw = values.encode() + b"\0"
            count = len(raw)
        else:
            count = len(values)
            fmt = {SHORT: "H", LONG: "I", DOUBLE: "d"}[kind]
            raw = b"".join(struct.pack("<" + fmt, 0 if v == "DATA" else v) for v in values)
        packed.append((tag, kind, count, raw, values))
    # The data after the IFD's out-of-line values.
    out_of_line = sum((len(r) + 1) & ~1 for _, _, _, r, _ in packed if len(r) > 4)
    data_at = extra_at + out_of_line
    for tag, kind, count, raw, values in packed:
        if values and values[0] == "DATA":
            raw = b"".join(struct.pack("<I", data_at + i * len(data)) for i in range(len(values)))
        if len(raw) <= 4:
            body += struct.pack("<HHI", tag, kind, count) + raw.ljust(4, b"\0")
        else:
            body += struct.pack("<HHII", tag, kind, count, extra_at + len(extra))
            extra += raw + (b"\0" if len(raw) % 2 else b"")
    body += struct.pack("<I", 0)
    return b"II*\0" + struct.pack("<I", ifd_at) + body + extra + data * striles


def deflate_zeros(width, rows, samples=2, sample_bytes=4):
    """A zlib stream of width x rows pixels of float32 zeros (or of
    sample_bytes each), as TIFF's DEFLATE compression stores them: near 1030
    to 1.  Made a row at a time: a large buffer here would count in the
    tool's peak (a child's peak starts from its parent's at the fork)."""
    z = zlib.compressobj(9)
    row = b"\0" * (width * samples * sample_bytes)
    return b"".join(z.compress(row) for _ in range(rows)) + z.flush()


def nadcon(columns, rows, west, south, step):
    """A NADCON pair (.las, .los) of zero shifts, degrees."""
    head = (b"hostile".ljust(56) + b"NADGRD  " + struct.pack("<iii", columns, rows, 1)
            + struct.pack("<fffff", west, step, south, step, 0.0))
    record = 4 * (columns + 1)
    body = b"".join(b"\0" * record for _ in range(rows))
    return head.ljust(record, b"\0") + body


# ---- runs -------------------------------------------------------------------

def peak_of(args):
    """The tool's exit status, output, error text, seconds and peak resident
    memory (MB, from the child's own rusage)."""
    start = time.monotonic()
    p = subprocess.Popen([DRAVIN] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    # Standard error first: the tool writes its report only at the end.
    err = p.stderr.read()
    out = p.stdout.read()
    _, status, usage = os.wait4(p.pid, 0)
    seconds = time.monotonic() - start
    code = os.waitstatus_to_exitcode(status)
    return code, out.decode(), err.decode(), seconds, usage.ru_maxrss / 1024.0


def save(name, data):
    path = os.path.join(WORK, name)
    with open(path, "wb") as f:
        f.write(data)
    if REGRESSIONS and len(data) <= 16384:
        folder = os.path.join(REGRESSIONS, "geotiff" if data[:2] in (b"II", b"MM") else "ntv2")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    return path


hostile = [
    # One tolerance for both axes let a point 10^4 lattice rows off the
    # subgrid be held, and the fraction went unclamped: 2.5 degrees off.
    ("spacing-1-by-1e-9-degrees.gsb",
     ntv2([("A", 180000.0, 180000.0 + 3.6e-6, -36000.0, -36000.0 + 3600.0, 3.6e-6, 3600.0,
            [(0.0, 0.0), (3600.0, 0.0), (0.0, 1800.0), (3600.0, 1800.0)])]),
     ["-S", "10"], r"latitude spacing 1e-09 degrees is finer than the grid file's unit"),
    # 2 x 2 nodes, 1" apart, shifts of 5000": a margin of 10^4 cells, 3.7 GB.
    ("four-nodes-of-5000-arc-seconds.gsb",
     ntv2([("A", 180000.0, 180001.0, -36000.0, -35999.0, 1.0, 1.0, [(5000.0, 5000.0)] * 4)]),
     [], r"records: more records than the limit \(1000000, the automatic limit for a source of 416 bytes; "
         r"--max-records 466581601 allows it\)"),
    # A 10000 x 10000 image in one tile of a few bytes.
    ("one-tile-of-10000-squared.tif",
     tiff(10000, 10000, tile=10000, compression=8, data=b"\x78\x9c" + b"\0" * 30),
     [], r"10000 x 10000 pixels of 2 samples \(800000000 bytes\) can't come from a file of"),
    # 64 samples per pixel: a 25.6 GB buffer asked for.
    ("sixty-four-samples-a-pixel.tif",
     tiff(10000, 10000, samples=64, compression=8, data=b"\x78\x9c" + b"\0" * 30),
     [], r"64 samples \(25600000000 bytes\) can't come from a file"),
    # Pixel spacings near 1e86 degrees gave NaN answers.
    ("spacing-of-1e86-degrees.tif",
     tiff(2, 2, data=b"\0" * 32, scale=(1e86, 1e86)),
     [], r"spacing 1e\+86 degrees is wider than the globe"),
    # A compressed strip that claims more bytes than the file holds.
    ("strip-past-the-end.tif",
     tiff(4, 4, compression=8, data=b"\x78\x9c" + b"\0" * 30, byte_count=1 << 30),
     [], r"strip 0 lies past the end of the file"),
]
# Compressed bombs: float32 zeros, DEFLATE at its ceiling.  Published grids
# (DEFLATE and a floating-point predictor, tiled or in strips) decode to at
# most 5 times their bytes; these to 1000 times, and each node then asked
# for thousands of records.  Arc-second spacings: S = 3600.
ARC_SECOND = 1 / 3600
hostile += [
    ("deflate-1000-squared-zeros.tif",
     tiff(1000, 1000, compression=8, data=deflate_zeros(1000, 1000), scale=(ARC_SECOND, ARC_SECOND),
          tie=(10.1, 50.9)),
     [], r"1000 x 1000 pixels of 2 samples \(8000000 bytes\) from a file of \d+ bytes: more than 64 times its "
         r"size and 1 MiB.*--max-records N lets the samples take 24 N bytes"),
    ("deflate-3000-squared-zeros-tiled.tif",
     tiff(3000, 3000, compression=8, tile=512, striles=36, data=deflate_zeros(512, 512),
          scale=(ARC_SECOND, ARC_SECOND), tie=(10.1, 50.9)),
     [], r"3000 x 3000 pixels of 2 samples \(72000000 bytes\) from a file of \d+ bytes: more than 64 times"),
    ("deflate-6000-squared-zeros-in-strips.tif",
     tiff(6000, 6000, compression=8, rows_per_strip=100, striles=60, data=deflate_zeros(6000, 100),
          scale=(ARC_SECOND, ARC_SECOND), tie=(10.1, 50.9)),
     [], r"6000 x 6000 pixels of 2 samples \(288000000 bytes\) from a file of \d+ bytes: more than 64 times"),
    # float64 takes twice float32's bytes: these would be within the limit
    # counted as float32 (720000 bytes).
    ("deflate-300-squared-float64-zeros.tif",
     tiff(300, 300, compression=8, data=deflate_zeros(300, 300, sample_bytes=8), bits=64,
          scale=(ARC_SECOND, ARC_SECOND), tie=(10.1, 50.9)),
     [], r"300 x 300 pixels of 2 samples \(1440000 bytes\) from a file of \d+ bytes: more than 64 times"),
    # One strip of 200 MB, allowed by --max-records, padded past what
    # DEFLATE reaches: past the largest block PROJ reads.
    ("one-strip-of-200-mb.tif",
     tiff(5000, 5000, compression=8, data=deflate_zeros(5000, 5000) + b"\0" * 100000,
          scale=(ARC_SECOND, ARC_SECOND), tie=(10.1, 50.9)),
     ["--max-records", "10000000"], r"strips of 200000000 bytes \(1 to 131989504 expected\)"),
]
# Forms PROJ does not read.
hostile += [
    ("photometric-rgb.tif", tiff(2, 2, samples=3, data=b"\0" * 48, photometric=2),
     [], r"Photometric 2 \(1, MinIsBlack, expected\)"),
    ("old-style-jpeg.tif", tiff(2, 2, compression=6), [], r"old-style JPEG compression"),
]

# Extents off the Earth, in every reader.
zeros = lambda n: [(0.0, 0.0)] * n
hostile += [
    ("latitude-277777-degrees.gsb",
     ntv2([("A", 1e9, 1e9 + 3600.0, -36000.0, -32400.0, 3600.0, 3600.0, zeros(4))]),
     [], r"latitudes 277777\.778 to 277778\.778 degrees reach past a pole \(90\)"),
    ("latitude-89.5-to-90.5.gsb",
     ntv2([("A", 89.5 * 3600, 90.5 * 3600, -36000.0, -32400.0, 1800.0, 3600.0, zeros(6))]),
     [], r"latitudes 89\.5 to 90\.5 degrees reach past a pole"),
    ("longitude-400-to-401.gsb",
     ntv2([("A", 180000.0, 183600.0, -401 * 3600.0, -400 * 3600.0, 3600.0, 3600.0, zeros(4))]),
     [], r"longitudes 400 to 401 degrees reach past 360 either way"),
    ("north-edge-90.125.tif",
     tiff(2, 2, data=b"\0" * 32, tie=(10.0, 90.125)),
     [], r"latitudes 89\.875 to 90\.125 degrees reach past a pole"),
]
# The tie points of a projected CRS (UTM 32N here) read as degrees.
hostile += [
    ("projected-utm-32n.tif",
     tiff(2, 2, data=b"\0" * 32, geokeys=((1024, 1), (1025, 2), (3072, 32632))),
     [], r"its CRS is not geographic \(GTModelTypeGeoKey 1, projected, ProjectedCSTypeGeoKey 32632\)"),
]
# 101 x 101 nodes 0.1 degree apart whose edges sit 1/600 degree off the
# whole degrees: S = 600 and 51.8 million records from 163 kB.
hostile += [
    ("edges-at-1-600-degree.gsb",
     ntv2([("ODD", 40 * 3600 + 6.0, 50 * 3600 + 6.0, -(15 * 3600 + 6.0), -(5 * 3600 + 6.0), 360.0, 360.0,
            zeros(101 * 101))]),
     [], r"S = 600 gives 51847201 records: more records than the limit \(\d+, the automatic limit for a source "
         r"of 163\d\d\d bytes; --max-records 51847201 allows it\); S = 600 keeps every source node a sample: "
         r"subgrid ODD's west edge, -?5\.001666667 degrees, is a whole number of 1/600 degree"),
]

for name, data, options, reason in hostile:
    path = save(name, data)
    out = os.path.join(WORK, name + ".grid")
    if os.path.exists(out):
        os.remove(out)
    code, _, err, seconds, peak = peak_of(["import", *options, path, out])
    check(f"{name} ({len(data)} bytes): refused with its reason", code == 1 and re.search(reason, err) is not None,
          f"status {code}, {err.strip()!r}")
    check(f"{name}: within {PEAK_MB} MB and {SECONDS} s, nothing written",
          (not BOUNDED or (peak <= PEAK_MB and seconds <= SECONDS)) and not os.path.exists(out),
          f"peak {peak:.1f} MB, {seconds:.2f} s")

# --max-records lets the samples take 24 bytes a record, as the refusal
# says: the bomb's 8 MB of samples are then read, and its lattice of 13
# million records is what is refused.
bomb = os.path.join(WORK, "deflate-1000-squared-zeros.tif")
code, _, err, seconds, peak = peak_of(["import", "--max-records", "1000000", bomb, bomb + ".grid"])
check("a DEFLATE bomb read under --max-records 1000000, its lattice refused",
      code == 1 and re.search(r": S = 3600 gives \d+ records: more records than the limit \(1000000;", err) is not None
      and not os.path.exists(bomb + ".grid"), f"status {code}, {err.strip()!r}")

# A NADCON pair reaching 90.25 degrees: refused as the others.
nadcon_path = os.path.join(WORK, "north-90.25.las")
for path in (nadcon_path, nadcon_path[:-4] + ".los"):
    with open(path, "wb") as f:
        f.write(nadcon(23, 3, 10.0, 89.75, 0.25))
if REGRESSIONS:
    os.makedirs(os.path.join(REGRESSIONS, "nadcon"), exist_ok=True)
    with open(os.path.join(REGRESSIONS, "nadcon", "north-90.25"), "wb") as f:
        f.write(nadcon(23, 3, 10.0, 89.75, 0.25) * 2)
out = os.path.join(WORK, "north-90.25.grid")
code, _, err, seconds, peak = peak_of(["import", nadcon_path, out])
check("NADCON pair reaching 90.25 degrees: refused with its reason",
      code == 1 and re.search(r"latitudes 89\.75 to 90\.25 degrees reach past a pole", err) is not None,
      f"status {code}, {err.strip()!r}")
check("NADCON pair: within bounds, nothing written",
      (not BOUNDED or (peak <= PEAK_MB and seconds <= SECONDS)) and not os.path.exists(out),
      f"peak {peak:.1f} MB, {seconds:.2f} s")

# Damaged deflate data: libtiff's own reason, not just "unreadable".
path = save("deflate-data-damaged.tif", tiff(4, 4, compression=8, data=b"\x78\x9c\xff\xff\xff\xff" + b"\x01" * 26))
code, _, err, _, _ = peak_of(["import", path, os.path.join(WORK, "deflate.grid")])
check("damaged deflate data: libtiff's reason passed on",
      code == 1 and re.search(r"row 0 unreadable \(.*(ZIP|Zip|Deflate|Decode|inflate).*\)", err) is not None,
      err.strip())

# 1600 top-level subgrids scattered over 40 x 40 degrees, each 3 x 3 nodes
# of 0.1 degree: at S = 50 the frame has 4.2 million records, nearly all
# filled from the nearest subgrid.  Looked up by scanning every subgrid
# this took minutes.
subgrids = []
for k in range(1600):
    x, y = k % 40, k // 40
    west, south = x + 0.3 * ((k * 7) % 5) / 5, 10 + y + 0.3 * ((k * 3) % 5) / 5
    nodes = [(0.1 * k % 3, -0.2) for _ in range(9)]
    subgrids.append((f"G{k}", south * 3600, (south + 0.2) * 3600, -(west + 0.2) * 3600, -west * 3600,
                     360.0, 360.0, nodes))
path = os.path.join(WORK, "scattered-1600.gsb")
with open(path, "wb") as f:
    f.write(ntv2(subgrids))
out = os.path.join(WORK, "scattered-1600.grid")
code, stdout, err, seconds, peak = peak_of(["import", "--max-records", "10000000", path, out])
check("1600 scattered subgrids imported in seconds", code == 0 and (not BOUNDED or seconds <= 10),
      f"status {code}, {seconds:.2f} s, peak {peak:.1f} MB; {err.strip() or stdout.splitlines()[1]}")

# A report that can't be written: exit 2, and the reason.
small = os.path.join(WORK, "small.gsb")
with open(small, "wb") as f:
    f.write(ntv2([("A", 180000.0, 180000.0 + 3600, -36000.0, -36000.0 + 3600.0, 1800.0, 1800.0,
                   [(1.0, 1.0)] * 9)]))
if os.path.exists("/dev/full"):
    with open("/dev/full", "wb") as full:
        p = subprocess.run([DRAVIN, "import", small, os.path.join(WORK, "small.grid")], stdout=full,
                           stderr=subprocess.PIPE, text=True)
    check("report to /dev/full: exit 2 with the reason", p.returncode == 2 and "No space left" in p.stderr,
          f"status {p.returncode}, {p.stderr.strip()!r}")

# 10^5 unreadable lines: the first few reported, the rest in one line, not
# 10^5 lines of standard error.
demo = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "demo.grid")
p = subprocess.run([DRAVIN, "convert", "-g", demo], input=b"10.5 50.5\n" + b"not a point\n" * 100000,
                   capture_output=True)
lines = p.stderr.decode().splitlines()
check("a run of 10^5 identical line errors summed up", p.returncode == 1 and len(lines) <= 10 and
      re.search(r":7-100001: 99995 more lines: ", p.stderr.decode()) is not None, f"{len(lines)} lines: {lines[-1:]}")

if failures:
    print(f"{len(failures)} checks failed")
    sys.exit(1)
