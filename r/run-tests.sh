#!/usr/bin/env bash
# The R package's stage, everything it makes in build-r/ at the top of the
# checkout:
#   - R CMD INSTALL r, as a user installs it from a checkout, converting the
#     README's point as the tool does;
#   - R CMD build, then R CMD check on the tarball, the grid library built
#     from this checkout's sources (DRAVIN_SOURCE), its testthat suite held
#     to the bits of the tool built here;
#   - the tarball installed against an installed libDravinGrid found by
#     pkg-config, converting the same point;
#   - the benchmark against sf_project (10^6 points).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
out=$top/build-r
jobs=${DRAVIN_JOBS:-4}
rm -rf "$out"
mkdir -p "$out"

echo "== the tool and an installed grid library"
cmake -S . -B "$out/dravin" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRAVIN_BUILD_TESTS=OFF -DDRAVIN_BUILD_EXAMPLES=OFF \
  -DDRAVIN_BUILD_BENCHMARKS=OFF -DCMAKE_INSTALL_PREFIX="$out/prefix" -DCMAKE_INSTALL_LIBDIR=lib >/dev/null
cmake --build "$out/dravin" -j"$jobs" >/dev/null
cmake --install "$out/dravin" >/dev/null
export DRAVIN_TOOL=$out/dravin/tools/dravin DRAVIN_JOBS=$jobs

# The package in library $1 converts the README's point to the tool's bits.
same_as_tool() {
  local mine theirs
  mine=$(R_LIBS=$1 Rscript -e 'library(dravin); g <- grid_open("data/demo.grid");
    cat(sprintf("%.17f", to_mas(g, 11.3, 51.2)))')
  theirs=$("$DRAVIN_TOOL" convert -g data/demo.grid -d 17 11.3 51.2)
  echo "package: $mine; tool: $theirs"
  [ "$mine" = "$theirs" ]
}

echo "== R CMD INSTALL r"
mkdir -p "$out/lib-checkout"
R CMD INSTALL -l "$out/lib-checkout" r >"$out/install-checkout.log" 2>&1 || { cat "$out/install-checkout.log"; exit 1; }
same_as_tool "$out/lib-checkout"

echo "== R CMD build, R CMD check"
cd "$out"
R CMD build "$top/r" >build.log 2>&1 || { cat build.log; exit 1; }
tarball=$(ls dravin_*.tar.gz)
if ! DRAVIN_SOURCE=$top DRAVIN_R_REQUIRE_ALL=1 _R_CHECK_FORCE_SUGGESTS_=true R CMD check --no-manual "$tarball" \
    >check.log 2>&1; then
  cat check.log
  cat dravin.Rcheck/tests/testthat.Rout.fail 2>/dev/null || true
  exit 1
fi
cat check.log
# The testthat summary of the run R CMD check made.
grep -E '^\[ FAIL [0-9]+ \| WARN [0-9]+ \| SKIP [0-9]+ \| PASS [0-9]+ \]' dravin.Rcheck/tests/testthat.Rout
if ! grep -q -e '^Status: OK$' -e '^Status: [0-9]* NOTEs\?$' check.log; then
  echo "R CMD check reported errors or warnings" >&2
  exit 1
fi

echo "== the tarball installed against pkg-config's dravin-grid"
mkdir -p lib-pkg-config
PKG_CONFIG_PATH=$out/prefix/lib/pkgconfig R CMD INSTALL -l lib-pkg-config "$tarball" >install-pkg-config.log 2>&1 ||
  { cat install-pkg-config.log; exit 1; }
grep 'pkg-config dravin-grid' install-pkg-config.log
cd "$top"
same_as_tool "$out/lib-pkg-config"

echo "== benchmark"
R_LIBS=$out/lib-pkg-config Rscript r/bench/benchmark.R "$out/bench"
