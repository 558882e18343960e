#!/bin/sh
# The main job on the demo grid: builds the tool, converts the sample points
# (data/sample_points.txt) from GPS to Mas on data/demo.grid, then those
# results back to GPS.  The last point lies outside the grid: it passes
# through unchanged, and standard error says so.
#
#     bash examples/demo.sh
#
# DRAVIN names a tool already built, and nothing is built.
set -eu
cd "$(dirname "$0")/.."
if [ -z "${DRAVIN:-}" ]; then
  cmake -S . -B build >/dev/null
  cmake --build build --target dravin_tool -j 4 >/dev/null
  DRAVIN=./build/tools/dravin
fi
echo "GPS -> Mas:"
"$DRAVIN" convert -g data/demo.grid -d 9 data/sample_points.txt
echo "GPS -> Mas -> GPS:"
"$DRAVIN" convert -g data/demo.grid -q data/sample_points.txt |
  "$DRAVIN" convert -g data/demo.grid -I --exact -d 9
