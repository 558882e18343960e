"""python -m dravin: plot and info from the shell."""
from __future__ import annotations

import argparse
import os
import subprocess
import sys
from pathlib import Path
from typing import List, Optional


def tool_path() -> str:
    """The dravin command-line tool built into the package (DRAVIN_TOOL
    names another)."""
    return os.environ.get("DRAVIN_TOOL") or str(Path(__file__).with_name("_bin") / "dravin")


def _size(text: str) -> tuple:
    try:
        width, height = (int(v) for v in text.lower().split("x"))
    except ValueError:
        raise argparse.ArgumentTypeError(f"size is WIDTHxHEIGHT in pixels, not {text!r}") from None
    if width <= 0 or height <= 0:
        raise argparse.ArgumentTypeError(f"size must be positive, not {text!r}")
    return width, height


def main(argv: Optional[List[str]] = None) -> int:
    parser = argparse.ArgumentParser(prog="python -m dravin", description=__doc__)
    commands = parser.add_subparsers(dest="command", required=True)
    plot = commands.add_parser("plot", help="draw a grid's offsets into a PNG file")
    plot.add_argument("grid")
    plot.add_argument("out")
    plot.add_argument("--size", type=_size, default=(1200, 900), metavar="WxH",
                      help="picture size in pixels (default 1200x900)")
    info = commands.add_parser("info", help="what a grid file holds (the output of `dravin info`)")
    info.add_argument("grid")
    args = parser.parse_args(argv)

    if args.command == "info":
        # The tool's own report, from the copy of the tool in the package.
        sys.stdout.flush()
        return subprocess.call([tool_path(), "info", "--", args.grid])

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
