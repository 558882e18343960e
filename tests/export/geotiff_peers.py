#!/usr/bin/python3
"""`dravin export --geotiff` against the software that reads the file: PROJ's
hgridshift (cct), GDAL (gdalinfo), proj4js with geotiff.js under node, and
`dravin import` of the file itself.

For each grid (Debian's ntf_r93, BETA2007 and nzgd2kgrid0005 imported, the
demo grid, and ntf_r93 resampled to more than one 256 x 256 tile) the
export is read by GDAL (band names, order, sign, PixelIsPoint, TYPE, the
nodes' extent against the grid's header), then random points inside it
are shifted by cct and by proj4js on the .tif and by `dravin convert` on
the grid, and by `dravin convert` on the .tif imported back.  Then three
damaged copies of an export, made with GDAL (the longitude band's sign
turned, the bands in the other order, PixelIsArea), must each be caught.

    geotiff_peers.py DRAVIN DATA_DIR PROJ_GRID_DIR JS_DIR WORK_DIR
"""

import json
import math
import os
import random
import struct
import subprocess
import sys

from osgeo import gdal

gdal.UseExceptions()

DRAVIN, DATA_DIR, PROJ_GRID_DIR, JS_DIR, WORK = sys.argv[1:6]
os.makedirs(WORK, exist_ok=True)
PROJ_LIMIT = 2e-10     # cct on the .tif against dravin convert on the grid
REIMPORT_LIMIT = 1e-10  # dravin on the re-imported .tif against the grid
PROJ4JS_LIMIT = 1e-9
# BETA2007 lies at latitudes 46 to 56, where float32 holds a row's
# latitude only to 4 grid units: each cell of the lookup's surface sits off
# the nominal lattice by its own lower corner's rounding, so the surface
# steps across each lattice line (by up to 2e-10 degrees; its own
# difference from PROJ on the .gsb reaches 5.4e-10), and a surface
# bilinear on the nominal lattice, as PROJ's and proj4js's are, can follow
# it only to about half a step plus the float32 rounding of the shifts.
LIMITS = {"BETA2007": (3e-10, 3e-10)}
POINTS = 2000

failures = []


def check(name, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + name + (f": {detail}" if detail else ""))
    if not ok:
        failures.append(name)


def run(args, stdin=None):
    p = subprocess.run(args, input=stdin, capture_output=True, text=True, timeout=600,
                       env=dict(os.environ, PROJ_NETWORK="OFF"))
    if p.returncode != 0:
        raise RuntimeError(f"{' '.join(args)} exited {p.returncode}: {p.stderr.strip()}")
    return p.stdout


def read_points(text):
    return [tuple(float(v) for v in line.split()[:2]) for line in text.splitlines() if line.strip() and not line.startswith("#")]


def largest_difference(a, b):
    if len(a) != len(b):
        return float("inf")
    return max(max(abs(p[0] - q[0]), abs(p[1] - q[1])) for p, q in zip(a, b))


def header_window(grid):
    """The nodes an export of grid must cover, from its header: the tag's
    defined area on the lattice, else the accepted range (up to 1/S below
    the upper bounds, the row past the last not included)."""
    head = open(grid, "rb").read(128)
    s, count, x_min, x_max, y_min, y_max = struct.unpack(">iqiiii", head[:28])
    stride = (x_max - x_min) * s
    declared = (y_max - y_min) * s
    rows = declared + 1 if count // stride > declared else count // stride
    west, south, east, north = x_min, y_min, x_min + (stride - 1) / s, y_min + (min(rows, declared) - 1) / s
    if head[28:32] == b"DRVA":
        tw, ts, te, tn = struct.unpack(">4d", head[36:68])
        west = x_min + math.floor((tw - x_min) * s + 1e-6) / s
        south = y_min + math.floor((ts - y_min) * s + 1e-6) / s
        east = x_min + math.ceil((te - x_min) * s - 1e-6) / s
        north = y_min + math.ceil((tn - y_min) * s - 1e-6) / s
    return west, south, east, north, s


def tif_nodes(info):
    """West, south, east, north of the nodes as GDAL reads the file."""
    gt = info["geoTransform"]
    width, height = info["size"]
    return (gt[0] + gt[1] / 2, gt[3] + gt[5] * (height - 0.5), gt[0] + gt[1] * (width - 0.5), gt[3] + gt[5] / 2)


def structure_faults(tif):
    """What gdalinfo shows that departs from the layout; [] when none."""
    info = json.loads(run(["gdalinfo", "-json", tif]))
    faults = []
    bands = info["bands"]
    names = [b.get("description") for b in bands]
    if names != ["latitude_offset", "longitude_offset"]:
        faults.append(f"bands {names}")
    if any(b.get("type") != "Float32" or b.get("unit") != "arc-second" for b in bands):
        faults.append("bands not float32 arc-seconds")
    if len(bands) > 1 and bands[1].get("metadata", {}).get("", {}).get("positive_value") != "east":
        faults.append("longitude band not positive east")
    meta = info.get("metadata", {}).get("", {})
    if meta.get("AREA_OR_POINT") != "Point":
        faults.append(f"AREA_OR_POINT {meta.get('AREA_OR_POINT')}")
    if meta.get("TYPE") != "HORIZONTAL_OFFSET":
        faults.append(f"TYPE {meta.get('TYPE')}")
    for item in ("grid_name", "area_of_use"):
        if not meta.get(item):
            faults.append(f"no {item}")
    if info.get("metadata", {}).get("IMAGE_STRUCTURE", {}).get("COMPRESSION") != "DEFLATE":
        faults.append("not DEFLATE")
    return faults, info


def random_points(box, name):
    west, south, east, north = box
    rng = random.Random(name)
    path = os.path.join(WORK, name + ".points")
    with open(path, "w") as f:
        for _ in range(POINTS):
            f.write(f"{rng.uniform(west, east):.12f} {rng.uniform(south, north):.12f}\n")
    return path


def dravin_shift(grid, points):
    return read_points(run([DRAVIN, "convert", "-g", grid, "-d", "12", points]))


def proj_shift(tif, points):
    text = run(["cct", "-d", "12", "-z", "0", "-t", "0", "+proj=hgridshift", "+grids=" + os.path.abspath(tif)],
               stdin=open(points).read())
    return read_points(text)


def proj4js_shift(tif, points):
    out = tif + ".proj4js"
    run(["node", os.path.join(JS_DIR, "proj4js_shift.mjs"), tif, points, out])
    return read_points(open(out).read())


def peer_differences(tif, grid, points):
    """Largest differences of PROJ and of proj4js from dravin convert."""
    expected = dravin_shift(grid, points)
    return largest_difference(proj_shift(tif, points), expected), \
        largest_difference(proj4js_shift(tif, points), expected)


def install_proj4js():
    """proj4 and geotiff from the npm registry into JS_DIR, once, as the
    lock file pins them."""
    if not os.path.isdir(os.path.join(JS_DIR, "node_modules", "proj4")):
        run(["npm", "ci", "--no-audit", "--no-fund", "--loglevel=error", "--prefix", JS_DIR])


def exported_grid(name, source, import_args=()):
    """The grid to export: an imported .gsb, or a grid file as it is."""
    if source.endswith(".grid"):
        return source
    grid = os.path.join(WORK, name + ".grid")
    run([DRAVIN, "import", source, grid, *import_args])
    return grid


def check_grid(name, source, import_args=()):
    grid = exported_grid(name, source, import_args)
    tif = os.path.join(WORK, name + ".tif")
    run([DRAVIN, "export", "--geotiff", grid, tif])
    faults, info = structure_faults(tif)
    check(f"{name}: gdalinfo shows the layout", not faults, "; ".join(faults))
    west, south, east, north, s = header_window(grid)
    nodes = tif_nodes(info)
    check(f"{name}: the nodes cover the grid's window", largest_difference([nodes], [(west, south, east, north)]) < 1e-9,
          f"{nodes} against {(west, south, east, north)}")
    points = random_points((west, south, east, north), name)
    proj_limit, reimport_limit = LIMITS.get(name, (PROJ_LIMIT, REIMPORT_LIMIT))
    proj, js = peer_differences(tif, grid, points)
    check(f"{name}: PROJ hgridshift on the .tif", proj <= proj_limit, f"largest difference {proj:.2e} degrees")
    check(f"{name}: proj4js on the .tif", js <= PROJ4JS_LIMIT, f"largest difference {js:.2e} degrees")
    back = os.path.join(WORK, name + "-reimported.grid")
    report = run([DRAVIN, "import", tif, back])
    if name == "ntf_r93":
        # The GPS system, named NTF in the .gsb, comes back from the
        # GeoTIFF's citation, and its code from its key.
        check(f"{name}: the .tif names its GPS system", ", NTF (EPSG:4275) -> EPSG:4171" in report,
              report.splitlines()[0])
    again = largest_difference(dravin_shift(back, points), dravin_shift(grid, points))
    check(f"{name}: the .tif imported back", again <= reimport_limit, f"largest difference {again:.2e} degrees")
    return grid, tif, points


def damaged_copies(tif):
    """Copies of tif made with GDAL: the longitude band's sign turned, the
    bands (with their names) in the other order, and the same nodes
    described as PixelIsArea."""
    src = gdal.Open(tif)
    lat = src.GetRasterBand(1).ReadAsArray()
    lon = src.GetRasterBand(2).ReadAsArray()
    made = {}

    def write(name, bands, area_or_point):
        path = os.path.join(WORK, name + ".tif")
        out = gdal.GetDriverByName("GTiff").Create(path, src.RasterXSize, src.RasterYSize, 2, gdal.GDT_Float32,
                                                   options=["COMPRESS=DEFLATE", "INTERLEAVE=BAND"])
        out.SetMetadata({"TYPE": "HORIZONTAL_OFFSET", "AREA_OR_POINT": area_or_point, "grid_name": name,
                         "area_of_use": "damaged copy"})
        out.SetGeoTransform(src.GetGeoTransform())
        out.SetProjection(src.GetProjection())
        for i, (description, values) in enumerate(bands, start=1):
            band = out.GetRasterBand(i)
            band.WriteArray(values)
            band.SetDescription(description)
            band.SetUnitType("arc-second")
            if description == "longitude_offset":
                band.SetMetadataItem("positive_value", "east")
        out = None
        made[name] = path

    write("wrong-sign", [("latitude_offset", lat), ("longitude_offset", -lon)], "Point")
    write("wrong-order", [("longitude_offset", lon), ("latitude_offset", lat)], "Point")
    write("pixel-is-area", [("latitude_offset", lat), ("longitude_offset", lon)], "Area")
    return made


def check_damaged(grid, tif, points):
    made = damaged_copies(tif)
    for name, path in made.items():
        faults, _ = structure_faults(path)
        proj, js = peer_differences(path, grid, points)
        caught = bool(faults) or proj > PROJ_LIMIT or js > PROJ4JS_LIMIT
        check(f"damaged copy {name} is caught", caught,
              f"layout {faults or 'as expected'}; PROJ {proj:.2e}, proj4js {js:.2e} degrees")
        # What each damage does to the peers, as found while scouting.
        if name == "wrong-sign":
            check("wrong sign: PROJ is off", proj > 1e-6, f"{proj:.2e}")
        else:
            check(f"{name}: PROJ reads the names and the convention", proj <= PROJ_LIMIT, f"{proj:.2e}")
            check(f"{name}: proj4js is off", js > 1e-6, f"{js:.2e}")


install_proj4js()
grids = [
    ("ntf_r93", os.path.join(PROJ_GRID_DIR, "ntf_r93.gsb"), ()),
    ("BETA2007", os.path.join(PROJ_GRID_DIR, "BETA2007.gsb"), ()),
    ("nzgd2kgrid0005", os.path.join(PROJ_GRID_DIR, "nzgd2kgrid0005.gsb"), ()),
    ("demo", os.path.join(DATA_DIR, "demo.grid"), ()),
    # 311 x 221 nodes: four tiles.
    ("ntf_r93-tiled", os.path.join(PROJ_GRID_DIR, "ntf_r93.gsb"), ("--subdivisions", "20")),
]
checked = {}
for name, source, args in grids:
    try:
        checked[name] = check_grid(name, source, args)
    except RuntimeError as e:
        check(name, False, str(e))
if "ntf_r93" in checked:
    check_damaged(*checked["ntf_r93"])
if failures:
    print(f"{len(failures)} checks failed")
    sys.exit(1)
print("all checks passed")
