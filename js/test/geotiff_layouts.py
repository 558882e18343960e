#!/usr/bin/env python3
"""The same GeoTIFF grid in the storage layouts a decoder must read.

usage: geotiff_layouts.py OUT_DIR GRID.tif

Writes, with GDAL, OUT_DIR/<name>-<layout>.tif: a BigTIFF with LZW and the
floating-point predictor (bigtiff), big-endian with deflate and the
samples of a pixel together (big-endian), and 16 x 16 tiles of pixels
with LZW (small-tiles).  Needs Debian's python3-gdal.
"""
import os
import sys

from osgeo import gdal

gdal.UseExceptions()

LAYOUTS = {
    "bigtiff": ["BIGTIFF=YES", "COMPRESS=LZW", "PREDICTOR=3"],
    "big-endian": ["ENDIANNESS=BIG", "COMPRESS=DEFLATE", "INTERLEAVE=PIXEL"],
    "small-tiles": ["TILED=YES", "BLOCKXSIZE=16", "BLOCKYSIZE=16", "INTERLEAVE=PIXEL", "COMPRESS=LZW"],
}


def main():
    if len(sys.argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    out_dir, path = sys.argv[1:]
    src = gdal.Open(path)
    stem = os.path.join(out_dir, os.path.splitext(os.path.basename(path))[0])
    for layout, options in LAYOUTS.items():
        dst = f"{stem}-{layout}.tif"
        gdal.GetDriverByName("GTiff").CreateCopy(dst, src, options=options)
        print(dst)
    return 0


if __name__ == "__main__":
    sys.exit(main())
