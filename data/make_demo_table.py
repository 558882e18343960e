#!/usr/bin/env python3
"""Write the table of samples of Dravin's demo grid: a smooth synthetic field,
not a survey.  `dravin make -S 4 data/demo_table.csv data/demo.grid` builds
the grid file from it.

The grid covers x (longitude-like) 10..14 and y (latitude-like) 50..53 whole
degrees at 4 subdivisions per degree.  Every sample holds its position as
float32 degrees and the same point in the Mas system as float64 degrees,
shifted by

    u = x - 10,  v = y - 50   (degrees)
    dx =  1.0e-3 + 6.0e-4 * sin(0.8 u + 0.5) * cos(0.6 v)
                 + 2.0e-4 * sin(0.9 u + 1.7 v)
    dy = -1.2e-3 + 4.0e-4 * cos(0.7 u - 0.4 v)
                 + 1.5e-4 * sin(1.3 u + 1.1 v + 0.2)

so over the region dx lies in about 5e-4..1.8e-3 degrees (35..125 m east)
and dy in about -1.7e-3..-6.5e-4 degrees (70..190 m south).

Each line is x,y,shifted_x,shifted_y in degrees: the sample's position as
the float32 the grid file stores, and the same point in the Mas system.
Every number is written as the shortest text that reads back to the same
double, so the table carries the grid's values exactly.

The output is the same bytes on every run and every machine: the sines and
cosines are computed here from +, -, * and / alone (IEEE double everywhere)
instead of the platform's math library, whose last bit may differ.
"""

import argparse
import math
import struct

SUBDIVISIONS = 4
X_MIN, X_MAX = 10, 14
Y_MIN, Y_MAX = 50, 53

TWO_PI = 2.0 * math.pi


def _sin(a):
    """Sine by range reduction to [-pi, pi] and a fixed Taylor series."""
    a = a - TWO_PI * float(round(a / TWO_PI))
    term = a
    total = a
    a2 = a * a
    # 30 terms reach far below double rounding for |a| <= pi.
    for n in range(1, 30):
        term = -term * a2 / float((2 * n) * (2 * n + 1))
        total += term
    return total


def _cos(a):
    return _sin(a + 0.5 * math.pi)


def offset(x, y):
    """The synthetic offset (dx, dy) in degrees at (x, y) in degrees."""
    u = x - X_MIN
    v = y - Y_MIN
    dx = (1.0e-3 + 6.0e-4 * _sin(0.8 * u + 0.5) * _cos(0.6 * v)
          + 2.0e-4 * _sin(0.9 * u + 1.7 * v))
    dy = (-1.2e-3 + 4.0e-4 * _cos(0.7 * u - 0.4 * v)
          + 1.5e-4 * _sin(1.3 * u + 1.1 * v + 0.2))
    return dx, dy


def float32(v):
    """v rounded to the nearest float32, as the file stores positions."""
    return struct.unpack(">f", struct.pack(">f", v))[0]


def build_table():
    """Return the table's text."""
    s = SUBDIVISIONS
    row_stride = (X_MAX - X_MIN) * s
    rows = (Y_MAX - Y_MIN) * s
    # The full rows, one more row past the last and one record after it:
    # the lookup reads the upper corners of the top row's cells from there.
    record_count = (rows + 1) * row_stride + 1

    lines = ["x,y,shifted_x,shifted_y"]
    for index in range(record_count):
        row, col = divmod(index, row_stride)
        # Shifted values start from the stored float32 position, so that a
        # reader's (shifted - position) is exactly the offset of the field.
        x = float32(X_MIN + col / s)
        y = float32(Y_MIN + row / s)
        dx, dy = offset(x, y)
        lines.append(",".join(repr(v) for v in (x, y, x + dx, y + dy)))
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output", nargs="?", default="data/demo_table.csv",
                        help="file to write (default: data/demo_table.csv)")
    args = parser.parse_args()
    text = build_table()
    with open(args.output, "w", encoding="ascii", newline="\n") as f:
        f.write(text)


if __name__ == "__main__":
    main()
