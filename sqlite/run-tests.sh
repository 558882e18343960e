#!/usr/bin/env bash
# The SQLite extension's stage: the module and the grid API's reference
# points built in the optimised build (build-tests, or the build named), then
# the GeoPackage tests through the sqlite3 shell, Debian's Python and
# ogr2ogr, and the recipes of docs/recipes.md.  The blob reader's and the
# connection's GoogleTest suites run in that build's ctest.
#
#     bash sqlite/run-tests.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-tests}
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"${DRAVIN_JOBS:-4}" --target dravin_sqlite dravin_sqlite_grid_points
# -rs: a recipe skipped for want of QGIS or sf says so.
DRAVIN_BUILD=$build /usr/bin/python3 -m pytest -q -rs -p no:cacheprovider sqlite/tests
