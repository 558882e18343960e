#!/usr/bin/env bash
# The extension against PostGIS's ST_Transform on the same rows, on a
# server of its own (see run-tests.sh): points and polygons in NTF
# (EPSG:4275) to RGF93 (EPSG:4171), where PROJ applies Debian's ntf_r93.gsb,
# and the extension a grid imported from that same file.  Each query runs
# in one process (no parallel workers, no JIT), once to warm up, then in
# DRAVIN_BENCH_RUNS rounds (7) in which the queries take turns; the figures
# are the medians and the fastest of the server's execution times.  "Beyond
# the scan" takes away the time of the same scan without the conversion.
#
#     bash postgres/benchmark.sh        (DRAVIN_BENCH_POINTS, DRAVIN_BENCH_POLYGONS: row counts)
set -euo pipefail
cd "$(dirname "$0")"
jobs=${DRAVIN_JOBS:-4}
points=${DRAVIN_BENCH_POINTS:-1000000}
polygons=${DRAVIN_BENCH_POLYGONS:-50000}
runs=${DRAVIN_BENCH_RUNS:-7}

DRAVIN_JOBS=$jobs make -s >/dev/null
cmake -S grid -B build/tools -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRAVIN_PG_TOOLS=ON >/dev/null
cmake --build build/tools -j"$jobs" --target dravin_tool >/dev/null

SERVER_OPTIONS="-c jit=off -c max_parallel_workers_per_gather=0"
. test/server.sh
start_server
grids=$SERVER_DIR/grids
mkdir -p "$grids"
build/tools/dravin/tools/dravin import /usr/share/proj/ntf_r93.gsb "$grids/ntf.grid" >/dev/null

psql -X -q -v ON_ERROR_STOP=1 <<SQL
CREATE EXTENSION dravin CASCADE;
SELECT setseed(0.5);
-- Points inside the grid, in France; polygons of 65 vertices around such points.
CREATE TABLE points AS
SELECT ST_SetSRID(ST_MakePoint(-4.5 + random() * 12, 42.5 + random() * 8.5), 4275) AS geom
FROM generate_series(1, $points);
CREATE TABLE polygons AS
SELECT ST_SetSRID(ST_Buffer(ST_MakePoint(-4 + random() * 11, 43 + random() * 7.5), 0.05, 16), 4275) AS geom
FROM generate_series(1, $polygons);
VACUUM ANALYZE points;
VACUUM ANALYZE polygons;
SQL

# The queries of one table, each run once to warm up, then in $runs rounds
# of one after the other (so that what else the machine does falls on all
# of them alike); prints "median min" of each query's execution times, ms,
# a line a query.
timings() {
  local session
  session=$(
    echo "SET dravin.grid_directory = '$grids';"
    for round in $(seq 0 "$runs"); do
      for query in "$@"; do echo "EXPLAIN (ANALYZE, TIMING OFF) $query;"; done
    done)
  psql -X -q -At -v ON_ERROR_STOP=1 <<<"$session" | sed -n 's/^Execution Time: \([0-9.]*\) ms$/\1/p' |
    awk -v q=$# '{ if (NR > q) t[(NR - 1) % q] = t[(NR - 1) % q] " " $1 }
      END { for (i = 0; i < q; i++) print t[i] }' |
    while read -r line; do
      tr ' ' '\n' <<<"$line" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)], a[1] }'
    done
}

report() {
  local table=$1 rows=$2
  timings "SELECT count(geom) FROM $table" "SELECT count(ST_Transform(geom, 4171)) FROM $table" \
    "SELECT count(dravin_to_mas(geom, 'ntf.grid')) FROM $table" | paste -sd' ' |
  awk -v t="$table" -v n="$rows" '{
    for (k = 0; k < 2; k++) {
      scan = $(1 + k); st = $(3 + k); d = $(5 + k)
      printf "%s, %d rows, %s: scan %.1f ms; ST_Transform %.1f ms; dravin_to_mas %.1f ms\n",
        t, n, k ? "fastest" : "median", scan, st, d
      printf "  beyond the scan: ST_Transform %.1f ms (%.0f ns a row), dravin_to_mas %.1f ms (%.0f ns a row): %.2fx faster; whole query %.2fx\n",
        st - scan, (st - scan) * 1e6 / n, d - scan, (d - scan) * 1e6 / n, (st - scan) / (d - scan), st / d
    }
  }'
}

echo "== $points points, $polygons polygons of 65 vertices; medians and fastest of $runs rounds"
report points "$points"
report polygons "$polygons"
psql -X -q -At -c "SET dravin.grid_directory = '$grids'" -c "
  SELECT 'largest difference from ST_Transform, degrees: points ' ||
         (SELECT max(greatest(abs(ST_X(a) - ST_X(b)), abs(ST_Y(a) - ST_Y(b))))
          FROM (SELECT ST_Transform(geom, 4171) AS a, dravin_to_mas(geom, 'ntf.grid') AS b FROM points) s) ||
         ', polygon vertices ' ||
         (SELECT max(greatest(abs(ST_X(a.geom) - ST_X(b.geom)), abs(ST_Y(a.geom) - ST_Y(b.geom))))
          FROM (SELECT ST_Transform(geom, 4171) AS t, dravin_to_mas(geom, 'ntf.grid') AS d FROM polygons) s,
               LATERAL ST_DumpPoints(t) a JOIN LATERAL ST_DumpPoints(d) b ON a.path = b.path) ||
         '; ST_Transform by EPSG codes against a +nadgrids string on 2000 of the points ' ||
         (SELECT max(greatest(abs(ST_X(a) - ST_X(b)), abs(ST_Y(a) - ST_Y(b))))
          FROM (SELECT ST_Transform(geom, 4171) AS a,
                       ST_Transform(geom, '+proj=longlat +ellps=clrk80ign +nadgrids=ntf_r93.gsb +no_defs', 4171) AS b
                FROM (SELECT geom FROM points LIMIT 2000) p) s)"
