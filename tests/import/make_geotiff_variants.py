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
top-level grid that the first hides (named-top-level); integer samples
with a scale and an offset per band, GDAL's -a_scale and -a_offset (int16,
tiled, with a nodata value no node holds; uint16, one plane a band; int32
and uint32 with the horizontal predictor), float64 samples with the
floating-point predictor, and the rows from the south, which GDAL writes
as a ModelTransformation with PixelIsArea (bottom-up).  Each gives PROJ the
NTv2 file's shifts, the integers theirs to half their scale.  And two with
a node without data (int16-nodata-node, nan-node).  Needs Debian's
python3-gdal.
"""
import math
import os
import sys

import numpy
from osgeo import gdal, osr

gdal.UseExceptions()

SECONDS_TO_RADIANS = (math.pi / 180.0) / 3600.0


def image(src, planes, metadata, described=True, unit="arc-second", positive="east", dtype=gdal.GDT_Float32,
          scaled=None, nodata=None, geotransform=None, area=None, hole=None):
    """A MEM dataset of the planes (lat, lon, ...) with their metadata;
    scaled, (scale, offset) a plane, stores round((v - offset) / scale);
    hole, (row, column, value), stores value there in the first plane."""
    mem = gdal.GetDriverByName("MEM").Create("", src.RasterXSize, src.RasterYSize, len(planes), dtype)
    mem.SetGeoTransform(geotransform or src.GetGeoTransform())
    if area:
        # With a CRS GDAL writes GeoKeys, GTRasterTypeGeoKey among them.
        crs = osr.SpatialReference()
        crs.ImportFromEPSG(4326)
        mem.SetProjection(crs.ExportToWkt())
    mem.SetMetadata(dict(metadata, AREA_OR_POINT=area or "Point"))
    for k, (values, desc) in enumerate(planes):
        b = mem.GetRasterBand(k + 1)
        if described:
            b.SetDescription(desc)
        b.SetUnitType(unit)
        if scaled:
            scale, offset = scaled[k]
            values = numpy.round((values - offset) / scale)
            b.SetScale(scale)
            b.SetOffset(offset)
        if hole and k == 0:
            values = values.copy()
            values[hole[0], hole[1]] = hole[2]
        b.WriteArray(values)
        if nodata is not None:
            b.SetNoDataValue(nodata)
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
    # Integers, scaled and offset per band to span each type.  (ntf_r93's
    # latitude offsets lie within +-0.5 arc-seconds, its longitude offsets
    # east within -4 and -1.)
    integers = [
        ("int16", gdal.GDT_Int16, ((1e-4, 0.0), (1e-4, -2.6)), -32768, ["TILED=YES", "BLOCKXSIZE=64", "BLOCKYSIZE=32"]),
        ("uint16", gdal.GDT_UInt16, ((5e-5, -0.5), (5e-5, -4.0)), None, ["INTERLEAVE=BAND"]),
        ("int32", gdal.GDT_Int32, ((1e-8, 0.0), (1e-8, 0.0)), None, ["COMPRESS=DEFLATE", "PREDICTOR=2"]),
        ("uint32", gdal.GDT_UInt32, ((2e-9, -5.0), (2e-9, -5.0)), None, ["COMPRESS=LZW", "PREDICTOR=2"]),
    ]
    for variant, dtype, scaled, nodata, options in integers:
        write(variant, image(src, offsets, typed, dtype=dtype, scaled=scaled, nodata=nodata), options=options)
    # A node without data, which PROJ reads unscaled as a shift of 9
    # degrees, or as NaN: refused, not in the table of grids.
    write("int16-nodata-node", image(src, offsets, typed, dtype=gdal.GDT_Int16, scaled=integers[0][2], nodata=-32768,
                                     hole=(50, 60, -32768)))
    write("nan-node", image(src, offsets, typed, hole=(50, 60, float("nan"))))
    write("float64", image(src, offsets, typed, dtype=gdal.GDT_Float64, nodata=float("nan")),
          options=["COMPRESS=DEFLATE", "PREDICTOR=3"])
    # The rows from the south: the geotransform's y resolution positive,
    # from the south-west corner.
    x0, dx, _, y0, _, dy = src.GetGeoTransform()
    up = (x0, dx, 0.0, y0 + dy * src.RasterYSize, 0.0, -dy)
    write("bottom-up", image(src, [(v[::-1], d) for v, d in offsets], typed, geotransform=up, area="Area"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
