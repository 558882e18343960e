#!/usr/bin/env python3
"""NTv1 and CTable2 grids made from one-subgrid NTv2 files.

usage: make_ntv1_ctable2_fixtures.py OUT_DIR GRID.gsb ...

Writes OUT_DIR/<name>.dat (NTv1: big-endian, header degrees, shifts as
doubles in arc-seconds, longitudes positive west, rows from the south, each
from the east) and OUT_DIR/<name>.ct2 (CTable2 through GDAL's driver,
float32 radians, the longitude shift positive west) holding the same nodes.
Needs Debian's python3-gdal.
"""
import math
import os
import struct
import sys

from osgeo import gdal

gdal.UseExceptions()

# As PROJ turns arc-seconds into radians.
SECONDS_TO_RADIANS = (math.pi / 180.0) / 3600.0


def ntv2_lattice(path):
    """The one subgrid's header values (arc-seconds) and its nodes."""
    data = open(path, "rb").read()
    order = "<" if data[8] == 11 else ">"
    if struct.unpack(order + "i", data[40:44])[0] != 1:
        raise SystemExit(path + ": more than one subgrid")
    at = 176
    south, north, east_w, west_w, lat_inc, lon_inc = (
        struct.unpack(order + "d", data[at + 16 * i + 8:at + 16 * i + 16])[0] for i in range(4, 10))
    count = struct.unpack(order + "i", data[at + 168:at + 172])[0]
    nodes = [struct.unpack(order + "ff", data[at + 176 + 16 * k:at + 184 + 16 * k]) for k in range(count)]
    return (south, north, east_w, west_w, lat_inc, lon_inc), nodes


def write_ntv1(header, nodes, dst):
    south, north, east_w, west_w, lat_inc, lon_inc = (v / 3600.0 for v in header)
    out = bytearray()
    def record(name, value):
        out.extend(name.ljust(8).encode())
        out.extend(value if isinstance(value, bytes) else struct.pack(">d", value))
    record("HEADER", struct.pack(">ii", 12, 0))
    for name, value in (("S LAT", south), ("N LAT", north), ("E LONG", east_w), ("W LONG", west_w),
                        ("N GRID", lat_inc), ("W GRID", lon_inc)):
        record(name, value)
    for name, value in (("TYPE", "SECONDS"), ("FROM", "NAD27"), ("TO", "NAD83"), ("VERSION", "NTv1"),
                        ("END", "")):
        record(name, value.ljust(8).encode())
    assert len(out) == 192
    for lat, lon_west in nodes:  # NTv2's own order: rows from the south, each from the east
        out.extend(struct.pack(">dd", lat, lon_west))
    open(dst, "wb").write(out)


def write_ctable2(path, dst):
    src = gdal.Open(path)
    out = gdal.GetDriverByName("MEM").Create("", src.RasterXSize, src.RasterYSize, 2, gdal.GDT_Float32)
    out.SetGeoTransform(src.GetGeoTransform())
    # Both drivers: band 1 the latitude shift, band 2 the longitude shift
    # positive west; NTv2's in arc-seconds, CTable2's in radians.
    for band in (1, 2):
        values = src.GetRasterBand(band).ReadAsArray().astype("float64") * SECONDS_TO_RADIANS
        out.GetRasterBand(band).WriteArray(values)
    gdal.GetDriverByName("CTable2").CreateCopy(dst, out)
    aux = dst + ".aux.xml"
    if os.path.exists(aux):
        os.remove(aux)


def main():
    if len(sys.argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    os.makedirs(sys.argv[1], exist_ok=True)
    for path in sys.argv[2:]:
        stem = os.path.join(sys.argv[1], os.path.splitext(os.path.basename(path))[0])
        header, nodes = ntv2_lattice(path)
        write_ntv1(header, nodes, stem + ".dat")
        write_ctable2(path, stem + ".ct2")
        print(stem + ".dat", stem + ".ct2")
    return 0


if __name__ == "__main__":
    sys.exit(main())
