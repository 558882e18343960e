#!/usr/bin/env python3
"""GeoTIFF offset grids in PROJ's layout, made with GDAL from NTv2 files.

usage: make_geotiff_fixtures.py OUT_DIR GRID.gsb ...

Writes OUT_DIR/<name>.tif for each NTv2 file: one IFD per subgrid (the
first the parent, the others appended), two float32 bands, the latitude
offset then the longitude offset, in arc-seconds, PixelIsPoint, the GDAL
metadata PROJ reads (TYPE, DESCRIPTION, UNITTYPE, positive_value,
grid_name, parent_grid_name).  To cover both readings of each convention,
BETA2007 keeps the longitude offsets positive west, CHENYX06 is tiled and
the others are in strips.  Needs Debian's python3-gdal.
"""
import os
import sys

from osgeo import gdal

gdal.UseExceptions()

WEST = {"BETA2007"}
TILED = {"CHENYX06"}


def subgrids(path):
    # GDAL lists the subgrids after the first as subdatasets NTv2:k:path.
    ds = gdal.Open(path)
    ks = {0} | {int(name.split(":")[1]) for name, _ in ds.GetSubDatasets()}
    return [gdal.Open(f"NTv2:{k}:{path}") for k in sorted(ks)]


def convert(path, out_dir):
    stem = os.path.splitext(os.path.basename(path))[0]
    dst = os.path.join(out_dir, stem + ".tif")
    if os.path.exists(dst):
        os.remove(dst)
    west = stem in WEST
    grids = subgrids(path)
    for k, src in enumerate(grids):
        options = ["COMPRESS=DEFLATE", "PREDICTOR=3", "INTERLEAVE=BAND"]
        if stem in TILED:
            options += ["TILED=YES", "BLOCKXSIZE=256", "BLOCKYSIZE=256"]
        if k > 0:
            options.append("APPEND_SUBDATASET=YES")
        out = gdal.GetDriverByName("MEM").Create("", src.RasterXSize, src.RasterYSize, 2, gdal.GDT_Float32)
        # GDAL's geotransform is the pixels' corner; with AREA_OR_POINT=Point
        # it writes PixelIsPoint with the tie point on the first node.
        out.SetGeoTransform(src.GetGeoTransform())
        md = {"AREA_OR_POINT": "Point", "TYPE": "HORIZONTAL_OFFSET"}
        sub = src.GetMetadata()
        name = (sub.get("SUB_NAME") or stem).strip()
        parent = (sub.get("PARENT") or "NONE").strip()
        if len(grids) > 1:
            md["grid_name"] = name
            if parent.upper() != "NONE":
                md["parent_grid_name"] = parent
        out.SetMetadata(md)
        lat = src.GetRasterBand(1).ReadAsArray()
        lon = src.GetRasterBand(2).ReadAsArray()  # NTv2: positive west
        if not west:
            lon = -lon
        for band, values, what in ((1, lat, "latitude_offset"), (2, lon, "longitude_offset")):
            b = out.GetRasterBand(band)
            b.SetDescription(what)
            b.SetUnitType("arc-second")
            b.WriteArray(values)
        out.GetRasterBand(2).SetMetadataItem("positive_value", "west" if west else "east")
        gdal.GetDriverByName("GTiff").CreateCopy(dst, out, options=options)
        out = None
    return dst


def main():
    if len(sys.argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    os.makedirs(sys.argv[1], exist_ok=True)
    for path in sys.argv[2:]:
        print(convert(path, sys.argv[1]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
