-- dravin.grid names the grid a NULL grid means; dravin.grid_directory is
-- for superusers only.
SET extra_float_digits = 3;

-- Set before the library is loaded, the settings are checked when it loads:
-- a normal user's directory and a bad name are refused then.
CREATE ROLE regress_dravin_user;
SET ROLE regress_dravin_user;
SET dravin.grid_directory = '/etc';
SET dravin.grid = '../x';
SELECT dravin_to_mas(11.3, 51.2, 'demo.grid') AS loads_and_converts;
RESET ROLE;

SELECT current_setting('dravin.grid_directory') LIKE '%/dravin' AS default_under_share;
SELECT current_setting('dravin.grid') AS grid_unset;

SET dravin.grid = 'demo.grid';
SELECT dravin_to_mas(11.3, 51.2) = dravin_to_mas(11.3, 51.2, 'demo.grid') AS setting_used,
       ST_Equals(dravin_to_mas('POINT(11.3 51.2)'::geometry), dravin_to_mas('POINT(11.3 51.2)'::geometry, 'demo.grid')) AS geometry_too,
       dravin_contains(13.8, 51.0) AS outside;
RESET dravin.grid;

-- A name that could leave the directory is refused when set.
SET dravin.grid = '../demo.grid';
SET dravin.grid = 'dravin/demo.grid';
SET dravin.grid = '..';
SHOW dravin.grid;

-- Only dravin.* settings the extension defines exist.
SET dravin.grids = 'x';

SET ROLE regress_dravin_user;
SET dravin.grid = 'demo.grid';
SELECT dravin_to_mas(11.3, 51.2) AS user_converts;
SET dravin.grid_directory = '/etc';
SELECT set_config('dravin.grid_directory', '/tmp', false);
SHOW dravin.grid;
RESET ROLE;
DROP ROLE regress_dravin_user;
RESET dravin.grid;

-- The same bits from parallel workers as from the leader.
CREATE TABLE many AS
SELECT 10 + random() * 4 AS x, 50 + random() * 3 AS y FROM generate_series(1, 20000);
CREATE TABLE serial_answers AS
SELECT x, y, dravin_to_mas(ST_MakePoint(x, y), 'demo.grid') AS mas FROM many;
SET parallel_setup_cost = 0;
SET parallel_tuple_cost = 0;
SET min_parallel_table_scan_size = 0;
SET max_parallel_workers_per_gather = 4;
SET dravin.grid = 'demo.grid';
EXPLAIN (COSTS OFF)
SELECT count(*) FROM many m JOIN serial_answers s USING (x, y)
WHERE float8send(ST_X(dravin_to_mas(ST_MakePoint(m.x, m.y)))) = float8send(ST_X(s.mas));
SELECT count(*) AS same_in_parallel FROM many m JOIN serial_answers s USING (x, y)
WHERE float8send(ST_X(dravin_to_mas(ST_MakePoint(m.x, m.y)))) = float8send(ST_X(s.mas))
  AND float8send(ST_Y(dravin_to_mas(ST_MakePoint(m.x, m.y)))) = float8send(ST_Y(s.mas));
RESET ALL;
