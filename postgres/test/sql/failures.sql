-- Bad input is an ERROR, and the session goes on.
SET extra_float_digits = 3;
\set VERBOSITY terse

-- Grid names.
SELECT dravin_to_mas(11.3, 51.2, '../demo.grid');
SELECT dravin_to_mas('POINT(11.3 51.2)'::geometry, '/etc/passwd');
SELECT dravin_to_gps('POINT(11.3 51.2)'::geometry, 'a/../../b', true);
SELECT dravin_contains(11.3, 51.2, '');
SELECT dravin_to_mas(11.3, 51.2, 'no-such.grid');
SELECT dravin_to_mas(11.3, 51.2);

-- NaN, as geometry and as numbers.
SELECT dravin_to_mas(ST_MakePoint('NaN', 51), 'demo.grid');
SELECT dravin_to_gps(ST_MakeLine(ST_MakePoint(11, 51), ST_MakePoint(12, 'NaN')), 'demo.grid');
SELECT dravin_contains(ST_MakePoint(11, 'NaN'), 'demo.grid');
SELECT dravin_to_mas('NaN', 51, 'demo.grid');
SELECT dravin_to_gps(11, 'NaN', 'demo.grid', true);

-- Geometry PostGIS itself refuses, and serialized geometry that is not
-- well formed (bytes taken as a geometry as they are).
SELECT dravin_to_mas('POLYGON((11 51, 12 52))'::geometry, 'demo.grid');
CREATE FUNCTION raw_geometry(bytea) RETURNS geometry AS 'byteasend' LANGUAGE internal IMMUTABLE STRICT;
CREATE TABLE bad_bytes (what text, bytes bytea);
INSERT INTO bad_bytes VALUES
  ('header only', '\x00000000'),
  ('a point short of its vertex', '\x000000000100000001000000000000000000f03f'),
  ('an unknown type', '\x000000006300000000000000'),
  ('a geodetic flag', '\x00000008010000000000000000000000000000000000f03f000000000000f03f'),
  ('a line whose count runs past its end', '\x0000000002000000ffffffff000000000000f03f'),
  ('a polygon whose ring counts run past its end', '\x0000000003000000ffffffff00000000'),
  ('a collection of too many parts', '\x0000000007000000ffffffff01000000'),
  ('bytes after the end', '\x00000000010000000000000000000000'),
  ('an unknown version', '\x00000080010000000000000000000000');
SELECT what, dravin_to_mas(raw_geometry(bytes), 'demo.grid') FROM bad_bytes WHERE what = 'header only';
SELECT what, dravin_to_mas(raw_geometry(bytes), 'demo.grid') FROM bad_bytes WHERE what = 'a point short of its vertex';
SELECT what, dravin_to_mas(raw_geometry(bytes), 'demo.grid') FROM bad_bytes WHERE what = 'an unknown type';
SELECT what, dravin_to_mas(raw_geometry(bytes), 'demo.grid') FROM bad_bytes WHERE what = 'a geodetic flag';
SELECT what, dravin_to_mas(raw_geometry(bytes), 'demo.grid') FROM bad_bytes WHERE what = 'a line whose count runs past its end';
SELECT what, dravin_to_gps(raw_geometry(bytes), 'demo.grid') FROM bad_bytes WHERE what = 'a polygon whose ring counts run past its end';
SELECT what, dravin_contains(raw_geometry(bytes), 'demo.grid') FROM bad_bytes WHERE what = 'a collection of too many parts';
SELECT what, dravin_to_mas(raw_geometry(bytes), 'demo.grid') FROM bad_bytes WHERE what = 'bytes after the end';
SELECT what, dravin_to_mas(raw_geometry(bytes), 'demo.grid') FROM bad_bytes WHERE what = 'an unknown version';
-- Nested deeper than any real geometry.
SELECT dravin_to_mas(raw_geometry(decode('00000000' || repeat('0700000001000000', 2000) || '0100000000000000', 'hex')),
                     'demo.grid');

-- Grid files: the data directory as the grid directory, where this test
-- writes its own files (regress_dravin*.grid).
CREATE FUNCTION write_file(name text, bytes bytea) RETURNS void LANGUAGE plpgsql AS $$
DECLARE o oid;
BEGIN
  o := lo_from_bytea(0, bytes);
  PERFORM lo_export(o, name);
  PERFORM lo_unlink(o);
END $$;
CREATE TABLE demo AS
SELECT pg_read_binary_file(current_setting('dravin.grid_directory') || '/demo.grid') AS bytes,
       dravin_to_mas(11.3, 51.2, 'demo.grid') AS mas;
SET dravin.grid_directory = '.';
-- A grid of the directory before is not kept.
SELECT dravin_to_mas(11.3, 51.2, 'demo.grid');
SELECT write_file('regress_dravin_text.grid', 'not a grid, only text'::bytea);
SELECT write_file('regress_dravin_short.grid', substring(bytes FROM 1 FOR 1000)) FROM demo;
SELECT write_file('regress_dravin.grid', bytes) FROM demo;
SELECT dravin_to_mas(11.3, 51.2, 'regress_dravin_text.grid');
SELECT dravin_to_mas(11.3, 51.2, 'regress_dravin_short.grid');
SELECT dravin_to_mas(11.3, 51.2, 'base');
SELECT dravin_to_mas(11.3, 51.2, '.');
SELECT dravin_to_mas(11.3, 51.2, 'regress_dravin.grid') = mas AS copy_reads_alike FROM demo;

-- A grid file that changes is read again by the next statement.
CREATE TABLE before AS SELECT dravin_to_mas(11.3, 51.2, 'regress_dravin.grid') AS mas;
CREATE FUNCTION nudged(b bytea) RETURNS bytea LANGUAGE plpgsql AS $$
BEGIN
  -- the Mas x of every record, a few thousand units in its last place
  FOR i IN 0 .. (length(b) - 128) / 24 - 1 LOOP
    b := set_byte(b, 128 + i * 24 + 13, get_byte(b, 128 + i * 24 + 13) # 1);
  END LOOP;
  RETURN b;
END $$;
SELECT write_file('regress_dravin.grid', nudged(bytes)) FROM demo;
SELECT (SELECT mas FROM before) <> dravin_to_mas(11.3, 51.2, 'regress_dravin.grid') AS reread,
       abs((SELECT mas[1] FROM before) - (dravin_to_mas(11.3, 51.2, 'regress_dravin.grid'))[1]) < 1e-9 AS slightly;
-- Then broken: the load's reason, and no grid kept.
SELECT write_file('regress_dravin.grid', substring(bytes FROM 1 FOR 100)) FROM demo;
SELECT dravin_to_mas(11.3, 51.2, 'regress_dravin.grid');
SELECT write_file('regress_dravin.grid', bytes) FROM demo;
SELECT dravin_to_mas(11.3, 51.2, 'regress_dravin.grid') = (SELECT mas FROM before) AS mended;
-- Two grids in turn within one statement, each kept.
SELECT write_file('regress_dravin_other.grid', nudged(bytes)) FROM demo;
SELECT count(*) FILTER (WHERE (i % 2 = 0) = (m = (SELECT mas FROM before))) AS answers_of_their_grid
FROM (SELECT i, dravin_to_mas(11.3, 51.2, CASE WHEN i % 2 = 0 THEN 'regress_dravin.grid'
                                               ELSE 'regress_dravin_other.grid' END) AS m
      FROM generate_series(1, 10) i) s;

-- The path of a grid that can't be loaded is in the detail for superusers
-- only: others see its name, and may not read the directory either.
\set VERBOSITY default
SELECT dravin_to_mas(11.3, 51.2, 'regress_dravin_text.grid');
RESET dravin.grid_directory;
CREATE ROLE regress_dravin_reader;
SET ROLE regress_dravin_reader;
SELECT dravin_to_mas(11.3, 51.2, 'regress_dravin_missing.grid');
SHOW dravin.grid_directory;
RESET ROLE;
DROP ROLE regress_dravin_reader;
\set VERBOSITY terse

-- The session still serves.
SELECT dravin_to_mas(11.3, 51.2, 'demo.grid') AS still_serving;
