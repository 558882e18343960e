#!/usr/bin/env python3
"""The GeoTIFF reader's conventions, on grids GDAL writes from the fixture.

usage: geotiff_cases.py DRAVIN NESTED.gsb WORK_DIR

The parent subgrid of the two-level NTv2 fixture, written by GDAL in
PROJ's layout and in each variant the layout allows (longitude offsets
positive west, offsets in degrees or radians, PixelIsArea, the bands in the
other order with their descriptions saying so, no TYPE or another TYPE in
the GDAL metadata, which PROJ does not read, float64 samples), imports to
the same grid; the
variants it does not allow are refused with their reason.  Needs Debian's
python3-gdal.
"""
import math
import os
import sys

from osgeo import gdal, osr

gdal.UseExceptions()
from tool_checks import Checks, run

RADIANS_PER_SECOND = math.pi / 180.0 / 3600.0
checks = Checks()
check = checks.check


def write(path, src, lat, lon, *, lon_desc="longitude_offset", lat_desc="latitude_offset", unit="arc-second",
          positive="east", point=True, kind="HORIZONTAL_OFFSET", dtype=gdal.GDT_Float32, swap=False, bands=2,
          nodata=None):
    mem = gdal.GetDriverByName("MEM").Create("", src.RasterXSize, src.RasterYSize, bands, dtype)
    # With a CRS GDAL writes the GeoKeys, PixelIsArea among them.
    crs = osr.SpatialReference()
    crs.ImportFromEPSG(4326)
    mem.SetProjection(crs.ExportToWkt())
    mem.SetGeoTransform(src.GetGeoTransform())
    md = {"AREA_OR_POINT": "Point" if point else "Area"}
    if kind:
        md["TYPE"] = kind
    mem.SetMetadata(md)
    planes = [(lat, lat_desc), (lon, lon_desc)]
    if swap:
        planes.reverse()
    for k in range(bands):
        values, desc = planes[k]
        b = mem.GetRasterBand(k + 1)
        b.SetDescription(desc)
        b.SetUnitType(unit)
        b.WriteArray(values)
        if nodata is not None:
            b.SetNoDataValue(nodata)
        if desc == "longitude_offset":
            b.SetMetadataItem("positive_value", positive)
    gdal.GetDriverByName("GTiff").CreateCopy(path, mem)



def main():
    dravin, source, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    src = gdal.Open(f"NTv2:0:{source}")
    lat = src.GetRasterBand(1).ReadAsArray()
    west = src.GetRasterBand(2).ReadAsArray()  # NTv2: positive west
    east = -west
    holed = lat.copy()
    holed[2, 3] = -9999.0

    def imported(name, **variant):
        tif = os.path.join(work, name + ".tif")
        grid = os.path.join(work, name + ".grid")
        write(tif, src, variant.pop("lat", lat), variant.pop("lon", east), **variant)
        return tif, grid, run([dravin, "import", tif, grid])

    points = ["10.3", "50.2", "12.9", "52.6", "13.999", "50.001"]

    def converted(grid):
        out = []
        for i in range(0, len(points), 2):
            status, text, err = run([dravin, "convert", "-g", grid, points[i], points[i + 1]])
            out.append([float(v) for v in text.split()[:2]])
        return out

    _, base, (status, out, err) = imported("base")
    check("base imports", status == 0 and "S=2 (every source node a sample)" in out, (status, out, err))
    want = converted(base)

    # Offsets in degrees are other float32 values: the same to 1e-7 of the
    # shift.
    accepted = {
        "positive west": (dict(lon=west, positive="west"), 1e-12),
        "degrees": (dict(lat=lat / 3600.0, lon=east / 3600.0, unit="degree"), 1e-10),
        "pixel is area": (dict(point=False), 1e-12),
        "bands swapped": (dict(swap=True), 1e-12),
        # PROJ reads the offsets whatever TYPE says, or without it.
        "no TYPE": (dict(kind=None), 1e-12),
        "vertical TYPE": (dict(kind="VERTICAL_OFFSET_GEOGRAPHIC_TO_VERTICAL"), 1e-12),
        "radians": (dict(lat=lat * RADIANS_PER_SECOND, lon=east * RADIANS_PER_SECOND, unit="radian"), 1e-10),
        # float64 samples of the same values, and a nodata value no node holds.
        "float64": (dict(dtype=gdal.GDT_Float64, nodata=-9999.0), 1e-12),
    }
    for name, (variant, bound) in accepted.items():
        _, grid, (status, out, err) = imported(name.replace(" ", "-"), **variant)
        check(f"{name} imports", status == 0, (status, out, err))
        if status == 0:
            got = converted(grid)
            worst = max(abs(a - b) for p, q in zip(got, want) for a, b in zip(p, q))
            check(f"{name} gives the same grid", worst <= bound, worst)

    refused = {
        "metres": (dict(unit="metre"), "offsets in unit 'metre'"),
        "accuracies only": (dict(lat_desc="latitude_offset_accuracy", lon_desc="longitude_offset_accuracy"),
                            "names neither latitude_offset nor longitude_offset"),
        "longitude only": (dict(lat_desc="something"), "longitude_offset named without latitude_offset"),
        "north": (dict(positive="north"), "positive_value 'north'"),
        "bytes": (dict(dtype=gdal.GDT_Byte), "samples of SampleFormat 1 and BitsPerSample 8"),
        "a node without data": (dict(lat=holed, nodata=-9999.0), "row 2, column 3 holds no data"),
        "one band": (dict(bands=1), "the first image has fewer than two samples per pixel"),
    }
    for name, (variant, reason) in refused.items():
        _, grid, (status, out, err) = imported(name.replace(" ", "-"), **variant)
        check(f"{name} refused", status == 1 and reason in err and not os.path.exists(grid), (status, err))
    return checks.finish("geotiff cases")


if __name__ == "__main__":
    sys.exit(main())
