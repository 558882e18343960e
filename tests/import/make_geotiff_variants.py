#!/usr/bin/env python3
"""GeoTIFF offset grids in the forms PROJ reads beyond the usual layout.

usage: make_geotiff_variants.py OUT_DIR GRID.gsb

From a one-subgrid NTv2 file writes, with GDAL, OUT_DIR/<name>-<variant>.tif
for each variant: without the GDAL metadata TYPE (no-type), offsets in
radians or degrees (radians, degrees), bands without descriptions whose
longitude band says positive_value=west, which PROJ reads positive east as
the values are (west-undescribed), a second image of accuracies beside the
offsets (accuracy-image), internal overviews (overviews), and a second
image inside the first, named but naming no parent, which PROJ takes as a
top-level grid that the first hides (named-top-level).  Each gives
PROJ the NTv2 file's shifts.  Needs Debian's python3-gdal.
"""
import math
import os
import sys

from osgeo import gdal

gdal.UseExceptions()

SECONDS_TO_RADIANS = (math.pi / 180.0) / 3600.0


def image(src, planes, metadata, described=True, unit="arc-second", positive="east"):
    """A MEM dataset of the planes (lat, lon, ...) with their metadata."""
    mem = gdal.GetDriverByName("MEM").Create("", src.RasterXSize, src.RasterYSize, len(planes), gdal.GDT_Float32)
    mem.SetGeoTransform(src.GetGeoTransform())
    mem.SetMetadata(dict(metadata, AREA_OR_POINT="Point"))
    for k, (values, desc) in enumerate(planes):
        b = mem.GetRasterBand(k + 1)
        if described:
            b.SetDescription(desc)
        b.SetUnitType(unit)
        b.WriteArray(values)
        if desc == "longitude_offset":
            b.SetMetadataItem("positive_value", positive)
    return mem


def main():
    if len(sys.argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    out_dir, path = sys.argv[1:]
    os.makedirs(out_dir, exist_ok=True)
    stem = os.path.join(out_dir, os.path.splitext(os.path.basename(path))[0])
    src = gdal.Open(path)
    lat = src.GetRasterBand(1).ReadAsArray().astype("float64")
    east = -src.GetRasterBand(2).ReadAsArray().astype("float64")  # NTv2: positive west
    typed = {"TYPE": "HORIZONTAL_OFFSET"}
    gtiff = gdal.GetDriverByName("GTiff")

    def write(variant, *images, options=()):
        dst = f"{stem}-{variant}.tif"
        for k, mem in enumerate(images):
            gtiff.CreateCopy(dst, mem, options=list(options) + (["APPEND_SUBDATASET=YES"] if k else []))
        print(dst)

    offsets = [(lat, "latitude_offset"), (east, "longitude_offset")]
    write("no-type", image(src, offsets, {}))
    write("radians", image(src, [(v * SECONDS_TO_RADIANS, d) for v, d in offsets], typed, unit="radian"))
    write("degrees", image(src, [(v / 3600.0, d) for v, d in offsets], typed, unit="degree"))
    write("west-undescribed", image(src, offsets, typed, described=False, positive="west"))
    # The accuracies, described, in an image of their own over the same
    # extent: not a subgrid.
    accuracy = [(abs(lat) + 0.01, "latitude_offset_accuracy"), (abs(east) + 0.02, "longitude_offset_accuracy")]
    write("accuracy-image", image(src, offsets, typed), image(src, accuracy, typed))
    with_overviews = image(src, offsets, typed)
    with_overviews.BuildOverviews("AVERAGE", [2, 4])
    write("overviews", with_overviews, options=["COPY_SRC_OVERVIEWS=YES"])
    # A second image inside the first, named, with no parent named: PROJ
    # takes it as a top-level grid after the first, which answers first
    # everywhere it holds; its own offsets (half a second more) never show.
    window = gdal.GetDriverByName("MEM").Create("", 41, 31, 1, gdal.GDT_Float32)
    gt = list(src.GetGeoTransform())
    gt[0] += 40 * gt[1]
    gt[3] += 30 * gt[5]
    window.SetGeoTransform(gt)
    inner = image(window, [(v[30:61, 40:81] + 0.5, d) for v, d in offsets], dict(typed, grid_name="inner"))
    write("named-top-level", image(src, offsets, dict(typed, grid_name="outer")), inner)
    return 0


if __name__ == "__main__":
    sys.exit(main())
