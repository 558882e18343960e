#!/usr/bin/env bash
# The extension's tests, on a server this script starts and stops itself:
# builds the extension, installs it into a temporary directory and starts
# a server there (test/server.sh: as nobody when run as root, a unix socket
# only), then
#   - pg_regress (make installcheck);
#   - the grid API's bits on 10^6 points of an imported NTv2 grid, through
#     the geometry and the float8 functions, in a serial plan, a plan
#     forced into a parallel worker and a parallel scan over 4 workers;
#   - a long exact inverse cancelled by a statement timeout;
#   - bad input, geometries with bytes changed at random, and the server
#     still serving without a restart.
set -euo pipefail
cd "$(dirname "$0")"
jobs=${DRAVIN_JOBS:-4}
rows=${DRAVIN_PG_ROWS:-1000000}

echo "== build"
DRAVIN_JOBS=$jobs make -s >/dev/null
cmake -S grid -B build/tools -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRAVIN_PG_TOOLS=ON >/dev/null
cmake --build build/tools -j"$jobs" >/dev/null

. test/server.sh
start_server
psql_run() { psql -X -q -v ON_ERROR_STOP=1 "$@"; }

# ntf_r93 imported with the tool's defaults, its tag given the two systems'
# EPSG codes, NTF's and RGF93's, as PROJ's database has them.
grids=$SERVER_DIR/grids
mkdir -p "$grids"
build/tools/dravin/tools/dravin import /usr/share/proj/ntf_r93.gsb "$grids/ntf.grid" >/dev/null
build/tools/grid_codes "$grids/ntf.grid" "$grids/ntf.grid" 4275 4171
# A grid set: the nested NTv2 fixture, a child off its parent at its edges,
# imported with its systems' codes, DHDN's and ETRS89's.
build/tools/write_ntv2_fixture "$grids/disagreeing.gsb" disagreeing
build/tools/dravin/tools/dravin import "$grids/disagreeing.gsb" "$grids/nested.set" \
  --gps-crs EPSG:4314 --mas-crs EPSG:4258 >/dev/null

echo "== pg_regress"
if ! DRAVIN_TEST_GRIDS=$grids make -s installcheck; then
  cat test/regression.diffs
  exit 1
fi

echo "== the grid API's bits on $rows points"
build/tools/grid_reference "$grids/ntf.grid" "$rows" 1 >"$SERVER_DIR/reference.csv"
psql_run <<SQL
CREATE EXTENSION dravin CASCADE;
CREATE TABLE reference (x float8, y float8, mas_x float8, mas_y float8, gps_x float8, gps_y float8,
                        exact_x float8, exact_y float8, exact_status int, inside boolean);
\copy reference FROM '$SERVER_DIR/reference.csv' WITH (FORMAT csv)
ALTER TABLE reference ADD COLUMN geom geometry;
UPDATE reference SET geom = ST_MakePoint(x, y);
-- The same points as lines of 100 vertices.
CREATE TABLE lines AS
SELECT i / 100 AS id, ST_MakeLine(geom ORDER BY i) AS geom, array_agg(mas_x ORDER BY i) AS mas_x,
       array_agg(mas_y ORDER BY i) AS mas_y
FROM (SELECT row_number() OVER () - 1 AS i, geom, mas_x, mas_y FROM reference) r GROUP BY i / 100;
VACUUM ANALYZE reference;
VACUUM ANALYZE lines;
SQL

# Rows whose answer is not the reference's, bit for bit, under the plan
# settings given.
mismatches() {
  psql_run -At <<SQL
SET dravin.grid_directory = '$grids';
SET dravin.grid = 'ntf.grid';
$1
SELECT count(*) FILTER (WHERE float8send(ST_X(mas)) <> float8send(mas_x) OR float8send(ST_Y(mas)) <> float8send(mas_y)
                           OR ST_SRID(mas) <> 4171) || ' ' ||
       count(*) FILTER (WHERE float8send(ST_X(gps)) <> float8send(gps_x) OR float8send(ST_Y(gps)) <> float8send(gps_y)
                           OR ST_SRID(gps) <> 4275) || ' ' ||
       count(*) FILTER (WHERE float8send(ST_X(exact)) <> float8send(exact_x) OR float8send(ST_Y(exact)) <> float8send(exact_y)) || ' ' ||
       count(*) FILTER (WHERE float8send(m[1]) <> float8send(mas_x) OR float8send(m[2]) <> float8send(mas_y)) || ' ' ||
       count(*) FILTER (WHERE inside IS DISTINCT FROM contained) || ' ' ||
       (SELECT count(*) FROM lines l, LATERAL ST_DumpPoints(dravin_to_mas(l.geom)) d
        WHERE float8send(ST_X(d.geom)) <> float8send(l.mas_x[d.path[1]])
           OR float8send(ST_Y(d.geom)) <> float8send(l.mas_y[d.path[1]])) || ' ' || count(*)
FROM (SELECT *, dravin_to_mas(geom) AS mas, dravin_to_gps(geom, exact => false) AS gps,
             CASE WHEN exact_status <> 2 THEN dravin_to_gps(geom) ELSE ST_Point(exact_x, exact_y) END AS exact,
             dravin_to_mas(x, y) AS m, dravin_contains(geom) AS contained
      FROM reference) t;
SQL
}
failed=0
check_plan() {
  local name=$1 settings=$2 expect=$3 plan counts
  plan=$(psql_run -At -c "SET dravin.grid_directory = '$grids'; SET dravin.grid = 'ntf.grid'; $settings
    EXPLAIN (ANALYZE, COSTS OFF, TIMING OFF) SELECT count(dravin_to_mas(geom)) FROM reference;")
  if ! grep -q "$expect" <<<"$plan"; then
    echo "$name: the plan is not the one wanted ($expect):"
    echo "$plan"
    failed=1
  fi
  counts=$(mismatches "$settings")
  echo "$name: mismatches (to Mas, to GPS, exact, float8 to Mas, contains, line vertices to Mas) of all rows: $counts"
  [[ $counts =~ ^0\ 0\ 0\ 0\ 0\ 0\ $rows$ ]] || failed=1
}
check_plan serial "SET max_parallel_workers_per_gather = 0;" "^Aggregate"
# No plan of its own would be parallel at that setup cost: the whole plan
# runs in one worker.
check_plan "forced into a worker" "SET force_parallel_mode = on; SET parallel_setup_cost = 1e10;" "Single Copy: true"
check_plan "4 parallel workers" "SET parallel_setup_cost = 0; SET parallel_tuple_cost = 0;
  SET min_parallel_table_scan_size = 0; SET max_parallel_workers_per_gather = 4;" "Workers Launched: 4"
psql_run -At -c "SELECT 'points the exact inverse did not converge for (left out above): ' || count(*) FROM reference WHERE exact_status = 2"

echo "== a grid set's bits"
# Through every function on a set, against the grid API: each with the
# direction's input SRID, the result with the other side's, and
# dravin_transform by SRID and by name the same bits.
build/tools/grid_reference "$grids/nested.set" 20000 2 >"$SERVER_DIR/reference-set.csv"
set_counts=$(psql_run -At <<SQL
SET dravin.grid_directory = '$grids';
SET dravin.grid = 'nested.set';
CREATE TEMP TABLE reference_set (x float8, y float8, mas_x float8, mas_y float8, gps_x float8, gps_y float8,
                                 exact_x float8, exact_y float8, exact_status int, inside boolean);
\copy reference_set FROM '$SERVER_DIR/reference-set.csv' WITH (FORMAT csv)
SELECT count(*) FILTER (WHERE float8send(ST_X(mas)) <> float8send(mas_x) OR float8send(ST_Y(mas)) <> float8send(mas_y)
                           OR ST_SRID(mas) <> 4258) || ' ' ||
       count(*) FILTER (WHERE float8send(ST_X(gps)) <> float8send(gps_x) OR float8send(ST_Y(gps)) <> float8send(gps_y)
                           OR ST_SRID(gps) <> 4314) || ' ' ||
       count(*) FILTER (WHERE exact_status <> 2 AND (float8send(ST_X(exact)) <> float8send(exact_x)
                           OR float8send(ST_Y(exact)) <> float8send(exact_y) OR ST_SRID(exact) <> 4314)) || ' ' ||
       count(*) FILTER (WHERE float8send(m[1]) <> float8send(mas_x) OR float8send(m[2]) <> float8send(mas_y)) || ' ' ||
       count(*) FILTER (WHERE inside IS DISTINCT FROM contained) || ' ' ||
       count(*) FILTER (WHERE ST_AsEWKB(to_mas_by_srid) <> ST_AsEWKB(mas) OR ST_AsEWKB(to_mas_by_name) <> ST_AsEWKB(mas)
                           OR (exact_status <> 2 AND ST_AsEWKB(to_gps_by_srid) <> ST_AsEWKB(exact))) || ' ' ||
       count(*) FILTER (WHERE mas_x <> x OR mas_y <> y) || ' ' || count(*)
FROM (SELECT *, dravin_to_mas(ST_SetSRID(ST_Point(x, y), 4314)) AS mas,
             dravin_to_gps(ST_SetSRID(ST_Point(x, y), 4258), exact => false) AS gps,
             CASE WHEN exact_status <> 2 THEN dravin_to_gps(ST_SetSRID(ST_Point(x, y), 4258)) END AS exact,
             dravin_to_mas(x, y) AS m, dravin_contains(ST_Point(x, y)) AS contained,
             dravin_transform(ST_SetSRID(ST_Point(x, y), 4314), 'nested.set', 4258) AS to_mas_by_srid,
             dravin_transform(ST_Point(x, y), 'nested.set', 'to') AS to_mas_by_name,
             CASE WHEN exact_status <> 2
                  THEN dravin_transform(ST_SetSRID(ST_Point(x, y), 4258), 'nested.set', 4314) END AS to_gps_by_srid
      FROM reference_set) t;
SQL
)
echo "mismatches (to Mas, to GPS, exact, float8 to Mas, contains, transform), points moved, of all: $set_counts"
[[ $set_counts =~ ^0\ 0\ 0\ 0\ 0\ 0\ [0-9]+\ 20000$ ]] && [ "$(cut -d' ' -f7 <<<"$set_counts")" -gt 10000 ] || failed=1

echo "== a long conversion cancelled"
# A line of 10^7 vertices, whose exact inverse takes seconds: a statement
# timeout of 300 ms must end it within 0.5 s of its start, and the same
# backend serve the next query.
cancel=$(psql -X -At 2>&1 <<SQL
SET dravin.grid_directory = '$grids';
CREATE TEMP TABLE long_line (geom geometry);
ALTER TABLE long_line ALTER COLUMN geom SET STORAGE EXTERNAL;
INSERT INTO long_line SELECT ST_Segmentize(ST_MakeLine(ST_Point(-1, 46), ST_Point(6, 46)), 7e-7);
SELECT 'vertices: ' || ST_NPoints(geom) FROM long_line;
SELECT pg_backend_pid() AS backend \gset
SET statement_timeout = '300ms';
SELECT clock_timestamp() AS started \gset
SELECT ST_NPoints(dravin_to_gps(geom, 'ntf.grid', true)) FROM long_line;
RESET statement_timeout;
SELECT 'ended after ms: ' || round(extract(epoch FROM clock_timestamp() - :'started'::timestamptz) * 1000);
SELECT 'same backend: ' || (pg_backend_pid() = :backend);
SELECT 'serves: ' || ST_AsText(dravin_to_mas('POINT(2 47)'::geometry, 'ntf.grid'));
SQL
) || true
echo "$cancel"
ms=$(sed -n 's/^ended after ms: //p' <<<"$cancel")
if ! grep -q "canceling statement due to statement timeout" <<<"$cancel" || [ -z "$ms" ] || [ "$ms" -gt 500 ] ||
   ! grep -q "^same backend: true$" <<<"$cancel" || ! grep -q "^serves: POINT" <<<"$cancel"; then
  echo "the conversion was not cancelled in time, or the backend did not serve on"
  failed=1
fi

echo "== bad input"
started=$(psql_run -At -c "SELECT pg_postmaster_start_time()")
printf 'not a grid\n' >"$grids/text.grid"
head -c 1000 "$grids/ntf.grid" >"$grids/short.grid"
bad=(
  "SELECT dravin_to_mas('POINT(2 47)'::geometry, '../ntf.grid')"
  "SELECT dravin_to_mas('POINT(2 47)'::geometry, '$grids/ntf.grid')"
  "SELECT dravin_to_mas('POINT(2 47)'::geometry, 'missing.grid')"
  "SELECT dravin_to_mas('POINT(2 47)'::geometry, 'text.grid')"
  "SELECT dravin_to_mas('POINT(2 47)'::geometry, 'short.grid')"
  "SELECT dravin_to_mas(ST_MakePoint('NaN', 47), 'ntf.grid')"
  "SELECT dravin_to_gps(2, 'NaN', 'ntf.grid', true)"
  "SELECT dravin_to_mas('POLYGON((2 47, 3 48))'::geometry, 'ntf.grid')"
  "SELECT dravin_to_mas(raw_geometry('\\x0000000002000000ffffffff'), 'ntf.grid')"
  "SELECT dravin_contains(raw_geometry('\\x00000000070000000100000007000000'), 'ntf.grid')"
)
# Bytes taken as a geometry as they are: serialized geometry not well formed.
psql_run -c "CREATE FUNCTION raw_geometry(bytea) RETURNS geometry AS 'byteasend' LANGUAGE internal IMMUTABLE STRICT"
for statement in "${bad[@]}"; do
  if out=$(psql -X -At -c "SET dravin.grid_directory = '$grids'" -c "$statement" 2>&1); then
    echo "no error from: $statement"
    failed=1
  else
    echo "refused: ${out##*ERROR:  }"
  fi
done
# Valid geometries with one to three bytes changed, or cut short: each is
# converted or refused, and nothing else happens.
psql_run -At <<SQL
SET client_min_messages = warning;
SET dravin.grid_directory = '$grids';
CREATE FUNCTION geometry_bytes(geometry) RETURNS bytea AS 'byteasend' LANGUAGE internal IMMUTABLE STRICT;
DO \$\$
DECLARE
  sources bytea[] := ARRAY(SELECT geometry_bytes(ST_GeomFromEWKT(w)) FROM unnest(ARRAY[
    'SRID=4275;POINT(2 47)', 'LINESTRING Z(2 47 1, 3 48 2, 4 46 3)',
    'POLYGON((1 45, 3 45, 3 47, 1 45), (1.5 45.2, 2 45.2, 2 45.5, 1.5 45.2))',
    'MULTIPOLYGON M(((1 45 1, 3 45 1, 3 47 1, 1 45 1)), ((4 46 2, 5 46 2, 5 47 2, 4 46 2)))',
    'GEOMETRYCOLLECTION(POINT(2 47), LINESTRING(1 45, 2 46), POLYGON EMPTY)',
    'CURVEPOLYGON(COMPOUNDCURVE(CIRCULARSTRING(1 45, 2 46, 3 45), (3 45, 1 45)))',
    'TIN(((1 45 0, 2 45 0, 2 46 0, 1 45 0)))']) w);
  b bytea;
  refused int := 0;
  k int;
BEGIN
  PERFORM setseed(0.25);
  FOR i IN 1 .. 20000 LOOP
    b := sources[1 + floor(random() * array_length(sources, 1))::int];
    IF random() < 0.2 THEN
      b := substring(b FROM 1 FOR floor(random() * length(b))::int);
    ELSE
      FOR j IN 1 .. 1 + floor(random() * 3)::int LOOP
        k := floor(random() * length(b))::int;
        b := set_byte(b, k, floor(random() * 256)::int);
      END LOOP;
    END IF;
    BEGIN
      PERFORM dravin_to_mas(raw_geometry(b), 'ntf.grid'), dravin_to_gps(raw_geometry(b), 'ntf.grid', true),
              dravin_contains(raw_geometry(b), 'ntf.grid');
    EXCEPTION WHEN others THEN
      refused := refused + 1;
    END;
  END LOOP;
  RAISE WARNING 'altered geometries: 20000, refused: %', refused;
END \$\$;
SQL
if [ "$(psql_run -At -c "SELECT pg_postmaster_start_time()")" != "$started" ] ||
   grep -q "terminated by signal" "$SERVER_DIR/server.log"; then
  echo "the server restarted"
  failed=1
fi
psql_run -At -c "SET dravin.grid_directory = '$grids'" \
  -c "SELECT 'still serving: ' || ST_AsText(dravin_to_mas('POINT(2 47)'::geometry, 'ntf.grid'))"
[ "$failed" -eq 0 ]
echo "== postgres: passed"
