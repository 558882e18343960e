#!/usr/bin/env bash
# The npm package's tests, on their own: the native library and tool built
# to compare with, PROJ's NTv2 grids imported by that tool and made
# GeoTIFFs with GDAL, the package built (npm ci, npm run build with
# Debian's Emscripten), its tests under node's test runner (in node, and
# the demo page in headless Chromium served from 127.0.0.1), then its
# benchmark against proj4js.
#
#     bash js/run-tests.sh
#
# Debian's emscripten, chromium and python3-gdal come from .ci/install;
# run as root, this installs them itself when missing.  node and npm come with the machine
# (Debian's npm would conflict with them).
set -euo pipefail
cd "$(dirname "$0")"
js=$PWD
root=$(cd .. && pwd)
build=$js/build
jobs=${DRAVIN_JOBS:-$(nproc)}
[ -n "${DRAVIN_JOBS:-}" ] || [ "$jobs" -le 6 ] || jobs=6

missing=()
command -v emcc >/dev/null || missing+=(emscripten)
command -v chromium >/dev/null || missing+=(chromium)
[ -f /usr/share/proj/BETA2007.gsb ] || missing+=(proj-data)
/usr/bin/python3 -c 'import osgeo.gdal' 2>/dev/null || missing+=(python3-gdal)
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "js/run-tests.sh: missing ${missing[*]} (bash .ci/install as root installs them)" >&2
    exit 1
  fi
  apt-get -o DPkg::Lock::Timeout=900 update -qq
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends \
    "${missing[@]}"
fi

echo "== native library and tool, to compare with"
cmake -S "$root" -B "$build/native" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRAVIN_BUILD_TESTS=ON \
  -DDRAVIN_BUILD_EXAMPLES=OFF -DDRAVIN_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build/native" -j"$jobs" --target dravin_tool dravin_grid dravin_write_ntv2_fixture
native_lib=$(dirname "$(find "$build/native" -name 'libDravinGrid.so' | head -n 1)")
cc -O2 -std=c99 -Wall -Wextra -Werror -ffp-contract=off -I"$root/include" test/native_points.c \
  -L"$native_lib" -lDravinGrid -Wl,-rpath,"$native_lib" -o "$build/native_points"
tool=$build/native/tools/dravin

echo "== PROJ's NTv2 grids, imported by the tool"
rm -rf "$build/grids" && mkdir -p "$build/grids"
# The browser imports bytes, with no file name to look up in PROJ's
# database: the tool's imports here read none either (PROJ_DATA names a
# folder without one), so that they are the same bytes.
export PROJ_DATA=$build/no-proj-db
mkdir -p "$PROJ_DATA"
for gsb in /usr/share/proj/*.gsb; do
  name=$(basename "$gsb" .gsb)
  if ! "$tool" import "$gsb" "$build/grids/$name.grid" >"$build/grids/$name.log" 2>&1; then
    echo "not imported, so not tested: $(tail -n 1 "$build/grids/$name.log")"
  fi
done
ls "$build/grids/"*.grid
[ -f "$build/grids/BETA2007.grid" ]

echo "== GeoTIFF sources, made with GDAL as the import stage makes them"
# PROJ's grids and the variants of ntf_r93, and the nested subgrids of the
# tests' NTv2 fixtures (one lattice, and two grid sets).
geotiffs=$build/geotiffs
rm -rf "$geotiffs" && mkdir -p "$geotiffs"
"$build/native/tests/import/dravin_write_ntv2_fixture" "$geotiffs/nested.gsb"
for fixture in disagreeing dateline; do
  "$build/native/tests/import/dravin_write_ntv2_fixture" "$geotiffs/$fixture.gsb" $fixture
done
/usr/bin/python3 "$root/tests/import/make_geotiff_fixtures.py" "$geotiffs" /usr/share/proj/*.gsb \
  "$geotiffs"/{nested,disagreeing,dateline}.gsb >/dev/null
/usr/bin/python3 "$root/tests/import/make_geotiff_variants.py" "$geotiffs" /usr/share/proj/ntf_r93.gsb >/dev/null
# And one of them in the storage layouts the JavaScript reader decodes.
/usr/bin/python3 test/geotiff_layouts.py "$geotiffs" "$geotiffs/ntf_r93.tif" >/dev/null
ls "$geotiffs/"*.tif

echo "== package"
npm ci --no-audit --no-fund
npm run build 2>&1 | tee "$build/wasm-build.log"
if grep -q 'warning:' "$build/wasm-build.log"; then
  echo "js/run-tests.sh: the WebAssembly build warns" >&2
  exit 1
fi

echo "== TypeScript declarations, against their use"
npx tsc --noEmit --strict --target es2022 --module nodenext --moduleResolution nodenext test/types.ts

echo "== tests: node, and the page in headless Chromium"
DRAVIN_NATIVE_POINTS=$build/native_points DRAVIN_TOOL=$tool DRAVIN_IMPORTED_GRIDS=$build/grids \
  DRAVIN_GEOTIFF_SOURCES=$geotiffs \
  DRAVIN_SCREENSHOT=$build/demo-screenshot.png \
  node --test --test-reporter=tap test/*.test.js | tee "$build/tests.tap"
# Every test ran: none was skipped for want of the native side.
grep -qx '# skipped 0' "$build/tests.tap"

echo "== the package as npm installs it"
# Outside js/, whose node_modules it would otherwise find.
installed=$(mktemp -d)
trap 'rm -rf "$installed"' EXIT
tarball=$(npm pack --silent --pack-destination "$installed" | tail -n 1)
(cd "$installed" && npm init -y >/dev/null && npm install --no-audit --no-fund --offline "./$tarball" >/dev/null &&
  cp "$js/test/installed_package.mjs" . && node installed_package.mjs "$root/data/demo.grid" "$js/src/dravin.js")

echo "== benchmark"
node bench/bench.mjs /usr/share/proj/BETA2007.gsb "$build/grids/BETA2007.grid"
