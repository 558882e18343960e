-- Points through the demo grid, as geometry and as plain coordinates.
CREATE EXTENSION dravin CASCADE;
SET extra_float_digits = 3;

-- Inside, on the lattice, on the accepted range's ends, outside, infinite.
CREATE TABLE points (x float8, y float8);
INSERT INTO points VALUES
  (11.3, 51.2), (10, 50), (13.75, 52.75), (12.25, 51.5), (10.000001, 52.749999),
  (9.999999, 51), (13.76, 51), (12, 49.9), (12, 52.76), ('-0', '-0'), ('Infinity', 51),
  (12, '-Infinity');

SELECT x, y, dravin_to_mas(x, y, 'demo.grid') AS mas,
       dravin_contains(x, y, 'demo.grid') AS inside
FROM points ORDER BY x, y;

-- The geometry functions give the float8 functions' bits.
SELECT count(*) AS points,
       count(*) FILTER (WHERE float8send(ST_X(g.mas)) = float8send(a.mas[1])
                          AND float8send(ST_Y(g.mas)) = float8send(a.mas[2])) AS mas_same,
       count(*) FILTER (WHERE float8send(ST_X(g.gps)) = float8send(a.gps[1])
                          AND float8send(ST_Y(g.gps)) = float8send(a.gps[2])) AS gps_same,
       count(*) FILTER (WHERE float8send(ST_X(g.exact)) = float8send(a.exact[1])
                          AND float8send(ST_Y(g.exact)) = float8send(a.exact[2])) AS exact_same
FROM points,
     LATERAL (SELECT dravin_to_mas(ST_MakePoint(x, y), 'demo.grid') AS mas,
                     dravin_to_gps(ST_MakePoint(x, y), 'demo.grid', exact => false) AS gps,
                     dravin_to_gps(ST_MakePoint(x, y), 'demo.grid') AS exact) g,
     LATERAL (SELECT dravin_to_mas(x, y, 'demo.grid') AS mas,
                     dravin_to_gps(x, y, 'demo.grid', exact => false) AS gps,
                     dravin_to_gps(x, y, 'demo.grid') AS exact) a;

-- Outside the grid a point passes through unchanged.
SELECT x, y FROM points
WHERE NOT dravin_contains(x, y, 'demo.grid')
  AND dravin_to_mas(x, y, 'demo.grid') IS DISTINCT FROM ARRAY[x + 0, y + 0]
ORDER BY x, y;

-- GPS to Mas and back, away from the edges: one lookup (exact => false)
-- comes within 1e-6 degrees, the exact inverse, the default, within 1e-9;
-- the default gives exact => true's bits.
SELECT max(greatest(abs(b[1] - x), abs(b[2] - y))) < 1e-6 AS one_lookup_close,
       max(greatest(abs(e[1] - x), abs(e[2] - y))) < 1e-9 AS exact_close,
       bool_and(float8send(d[1]) = float8send(e[1]) AND float8send(d[2]) = float8send(e[2])) AS default_exact,
       bool_and(float8send(ST_X(g)) = float8send(e[1]) AND float8send(ST_Y(g)) = float8send(e[2])) AS geometry_default_exact
FROM (SELECT x, y, dravin_to_gps(m[1], m[2], 'demo.grid', exact => false) AS b,
             dravin_to_gps(m[1], m[2], 'demo.grid', true) AS e, dravin_to_gps(m[1], m[2], 'demo.grid') AS d,
             dravin_to_gps(ST_MakePoint(m[1], m[2]), 'demo.grid') AS g
      FROM (SELECT x, y, dravin_to_mas(x, y, 'demo.grid') AS m
            FROM generate_series(0, 40) i, LATERAL (SELECT 10.1 + i * 0.09 AS x, 50.1 + i * 0.065 AS y) p) s) t;

-- NULL in, NULL out.
SELECT dravin_to_mas(NULL::geometry, 'demo.grid') IS NULL AS geometry_null,
       dravin_to_gps(NULL::geometry, 'demo.grid', true) IS NULL AS gps_null,
       dravin_to_gps('POINT(11 51)'::geometry, 'demo.grid', NULL) IS NULL AS exact_null,
       dravin_to_mas(NULL, 51, 'demo.grid') IS NULL AS x_null,
       dravin_to_mas(11, NULL, 'demo.grid') IS NULL AS y_null,
       dravin_contains(NULL::geometry, 'demo.grid') IS NULL AS contains_null;
