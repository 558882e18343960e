"""python -m dravin: plot, info and import from the shell, in this process."""
from __future__ import annotations

import argparse
import os
import sys
from typing import List, Optional


def _size(text: str) -> tuple:
    try:
        width, height = (int(v) for v in text.lower().split("x"))
    except ValueError:
        raise argparse.ArgumentTypeError(f"size is WIDTHxHEIGHT in pixels, not {text!r}") from None
    if width <= 0 or height <= 0:
        raise argparse.ArgumentTypeError(f"size must be positive, not {text!r}")
    return width, height


def _info(path: str) -> int:
    # The lines of `dravin info` that the grid API answers; 1 when the grid
    # is refused, as there.
    from . import Grid, GridError
    print(f"file: {path}")
    try:
        print(f"file size: {os.stat(path).st_size} bytes")
        grid = Grid(path)
    except (OSError, GridError) as e:
        print(f"refused: {e}")
        return 1
    with grid:
        b, r = grid.bounds, grid.accepted_range
        print(f"subdivisions per degree (S): {grid.subdivisions}")
        print(f"record count: {grid.record_count}")
        print(f"x bounds: {b.x_min:g} .. {b.x_max:g} degrees")
        print(f"y bounds: {b.y_min:g} .. {b.y_max:g} degrees")
        print(f"accepted x range: {r.x_min:.17g} .. {r.x_max:.17g} degrees")
        print(f"accepted y range: {r.y_min:.17g} .. {r.y_max:.17g} degrees")
        a = grid.defined_area
        if a is not None:
            print(f"defined area: x {a.x_min:.17g} .. {a.x_max:.17g}, y {a.y_min:.17g} .. {a.y_max:.17g}"
                  " degrees (the margin beyond it holds no data)")
        if grid.gps_system:
            print(f"to_mas takes {grid.gps_system} coordinates and gives {grid.mas_system} ones")
    print("ok")
    return 0


def _import(args: argparse.Namespace) -> int:
    from .importer import GridImportError, import_grid
    try:
        report = import_grid(args.source, args.out, subdivisions=args.subdivisions, margin=args.margin,
                             fill=args.fill, gps=args.gps, max_records=args.max_records,
                             max_error_mm=args.max_error)
    except GridImportError as e:
        print(f"python -m dravin import: {e}", file=sys.stderr)
        return 1 if e.refused else 2
    except ValueError as e:
        print(f"python -m dravin import: {e}", file=sys.stderr)
        return 2
    print(f"{args.out}: {report}")
    return 0


def main(argv: Optional[List[str]] = None) -> int:
    parser = argparse.ArgumentParser(prog="python -m dravin", description=__doc__)
    commands = parser.add_subparsers(dest="command", required=True)
    plot = commands.add_parser("plot", help="draw a grid's offsets into a PNG file")
    plot.add_argument("grid")
    plot.add_argument("out")
    plot.add_argument("--size", type=_size, default=(1200, 900), metavar="WxH",
                      help="picture size in pixels (default 1200x900)")
    info = commands.add_parser("info", help="what a grid file holds: S, records, bounds, accepted range")
    info.add_argument("grid")
    imp = commands.add_parser("import", help="an NTv2 or GeoTIFF offset grid as a grid file "
                                             "(the options of `dravin import`)")
    imp.add_argument("source")
    imp.add_argument("out")
    imp.add_argument("-s", "--subdivisions", type=int)
    imp.add_argument("--margin", type=int)
    # Each option left out has the library's default.
    imp.add_argument("--fill", choices=("taper", "edge", "zero"))
    imp.add_argument("--gps", choices=("source", "target"))
    imp.add_argument("--max-records", type=int)
    imp.add_argument("--max-error", type=float, metavar="MM")
    args = parser.parse_args(argv)

    if args.command == "info":
        return _info(args.grid)
    if args.command == "import":
        return _import(args)

    from . import GridError
    from .plot import offsets
    try:
        drawn = offsets(args.grid, args.out, size=args.size)
    except GridError as e:
        print(f"python -m dravin plot: {e}", file=sys.stderr)
        return 2
    print(f"{drawn.path}: {drawn.width}x{drawn.height}, offsets {drawn.vmin:.6g} .. {drawn.vmax:.6g} m")
    return 0


if __name__ == "__main__":
    sys.exit(main())
