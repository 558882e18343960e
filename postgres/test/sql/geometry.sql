-- Every geometry type, with and without Z and M: each vertex's x and y as
-- the float8 functions give them, z and m kept, SRID and shape kept, and
-- the stored box the one PostGIS computes for the result.
SET extra_float_digits = 3;

CREATE TABLE shapes (id serial, g geometry);
-- Each shape in 2D, Z, M and ZM: %1$s is the dimension tag, %2$s what
-- follows a vertex's x and y.
INSERT INTO shapes (g)
SELECT ST_GeomFromEWKT(format(wkt, tag, extra))
FROM (VALUES
  ('SRID=4275;POINT%1$s(11.3 51.2%2$s)'),
  ('SRID=4275;LINESTRING%1$s(11.3 51.2%2$s, 11.4 51.3%2$s, 11.5 51.0%2$s)'),
  ('LINESTRING%1$s(11.3 51.2%2$s, 11.4 51.3%2$s)'),
  ('SRID=4171;POLYGON%1$s((11 51%2$s, 12 51%2$s, 12 52%2$s, 11 51%2$s), (11.5 51.2%2$s, 11.9 51.2%2$s, 11.9 51.6%2$s, 11.5 51.2%2$s))'),
  -- PostGIS boxes a polygon by its shell: a hole outside it is not in the box
  ('POLYGON%1$s((11 51%2$s, 12 51%2$s, 12 52%2$s, 11 51%2$s), (13 50%2$s, 13.5 50%2$s, 13.5 50.5%2$s, 13 50%2$s))'),
  ('MULTIPOINT%1$s((11.3 51.2%2$s), (12.1 51.9%2$s), (20 20%2$s))'),
  ('MULTILINESTRING%1$s((11.3 51.2%2$s, 12 52%2$s), (13 50%2$s, 13.5 50.5%2$s, 13.7 52.7%2$s))'),
  ('MULTIPOLYGON%1$s(((11 51%2$s, 12 51%2$s, 12 52%2$s, 11 51%2$s)), ((13 50%2$s, 13.5 50%2$s, 13.5 50.5%2$s, 13 50%2$s)))'),
  ('GEOMETRYCOLLECTION%1$s(POINT%1$s(11.3 51.2%2$s), LINESTRING%1$s EMPTY, GEOMETRYCOLLECTION%1$s(POLYGON%1$s((11 51%2$s, 12 51%2$s, 12 52%2$s, 11 51%2$s))))'),
  ('CIRCULARSTRING%1$s(11 51%2$s, 11.5 51.5%2$s, 12 51%2$s)'),
  ('COMPOUNDCURVE%1$s(CIRCULARSTRING%1$s(11 51%2$s, 11.5 51.5%2$s, 12 51%2$s), (12 51%2$s, 12 50.5%2$s))'),
  ('CURVEPOLYGON%1$s(CIRCULARSTRING%1$s(11 51%2$s, 12 51.5%2$s, 11 51%2$s), (11.2 51.2%2$s, 11.4 51.2%2$s, 11.4 51.3%2$s, 11.2 51.2%2$s))'),
  ('MULTICURVE%1$s((11 51%2$s, 12 52%2$s), CIRCULARSTRING%1$s(11 51%2$s, 11.5 51.5%2$s, 12 51%2$s))'),
  ('MULTISURFACE%1$s(((11 51%2$s, 12 51%2$s, 12 52%2$s, 11 51%2$s)), CURVEPOLYGON%1$s(CIRCULARSTRING%1$s(11 51%2$s, 12 51.5%2$s, 11 51%2$s)))'),
  ('POLYHEDRALSURFACE%1$s(((11 51%2$s, 12 51%2$s, 12 52%2$s, 11 51%2$s)), ((11 51%2$s, 12 52%2$s, 11 52%2$s, 11 51%2$s)))'),
  ('TRIANGLE%1$s((11 51%2$s, 12 51%2$s, 12 52%2$s, 11 51%2$s))'),
  ('TIN%1$s(((11 51%2$s, 12 51%2$s, 12 52%2$s, 11 51%2$s)), ((11 51%2$s, 12 52%2$s, 11 52%2$s, 11 51%2$s)))')
) AS shape(wkt),
(VALUES ('', ''), (' Z', ' 7'), (' M', ' -3'), (' ZM', ' 7 -3')) AS variant(tag, extra)
ORDER BY wkt, tag;

SELECT ST_GeometryType(g) AS type, count(*) AS variants FROM shapes GROUP BY 1 ORDER BY 1;

CREATE TABLE results AS
SELECT id, g, dravin_to_mas(g, 'demo.grid') AS mas, dravin_to_gps(g, 'demo.grid', exact => false) AS gps,
       dravin_to_gps(g, 'demo.grid', true) AS exact
FROM shapes;

-- The same kind of geometry, SRID, dimensions and number of vertices.
SELECT count(*) AS shapes,
       count(*) FILTER (WHERE ST_GeometryType(mas) = ST_GeometryType(g) AND ST_SRID(mas) = ST_SRID(g)
                          AND ST_Zmflag(mas) = ST_Zmflag(g)
                          AND ST_NPoints(mas) = ST_NPoints(g) AND ST_GeometryType(gps) = ST_GeometryType(g)
                          AND ST_SRID(exact) = ST_SRID(g) AND ST_NPoints(exact) = ST_NPoints(g)) AS kept
FROM results;

-- Vertex by vertex.
SELECT count(*) AS vertices,
       count(*) FILTER (WHERE float8send(ST_X(m.geom)) = float8send((dravin_to_mas(ST_X(i.geom), ST_Y(i.geom), 'demo.grid'))[1])
                          AND float8send(ST_Y(m.geom)) = float8send((dravin_to_mas(ST_X(i.geom), ST_Y(i.geom), 'demo.grid'))[2])
                          AND float8send(ST_X(b.geom)) = float8send((dravin_to_gps(ST_X(i.geom), ST_Y(i.geom), 'demo.grid', exact => false))[1])
                          AND float8send(ST_Y(b.geom)) = float8send((dravin_to_gps(ST_X(i.geom), ST_Y(i.geom), 'demo.grid', exact => false))[2])
                          AND float8send(ST_X(e.geom)) = float8send((dravin_to_gps(ST_X(i.geom), ST_Y(i.geom), 'demo.grid', true))[1])
                          AND float8send(ST_Y(e.geom)) = float8send((dravin_to_gps(ST_X(i.geom), ST_Y(i.geom), 'demo.grid', true))[2])
                          AND ST_Z(m.geom) IS NOT DISTINCT FROM ST_Z(i.geom)
                          AND ST_M(m.geom) IS NOT DISTINCT FROM ST_M(i.geom)
                          AND ST_Z(e.geom) IS NOT DISTINCT FROM ST_Z(i.geom)
                          AND ST_M(e.geom) IS NOT DISTINCT FROM ST_M(i.geom)) AS as_float8
FROM results r
JOIN LATERAL ST_DumpPoints(r.g) i ON true
JOIN LATERAL ST_DumpPoints(r.mas) m ON m.path = i.path
JOIN LATERAL ST_DumpPoints(r.gps) b ON b.path = i.path
JOIN LATERAL ST_DumpPoints(r.exact) e ON e.path = i.path;

-- The stored box is what PostGIS makes of the result itself (holes left
-- out, arcs' bulges in).
SELECT ST_GeometryType(mas) AS type, count(*) AS boxes_differ
FROM results
WHERE postgis_getbbox(mas)::text <> postgis_getbbox(postgis_addbbox(postgis_dropbbox(mas)))::text
   OR postgis_getbbox(exact)::text <> postgis_getbbox(postgis_addbbox(postgis_dropbbox(exact)))::text
GROUP BY 1;

-- A polygon, in full.
SELECT ST_AsEWKT(mas) FROM results WHERE ST_GeometryType(g) = 'ST_Polygon' AND ST_Zmflag(g) = 2;

-- EMPTY stays EMPTY, of its own type.
SELECT ST_AsEWKT(e) AS empty, ST_AsEWKT(dravin_to_mas(e, 'demo.grid')) AS mas,
       ST_AsEWKT(dravin_to_gps(e, 'demo.grid', true)) AS exact, dravin_contains(e, 'demo.grid') AS inside
FROM unnest(ARRAY['POINT EMPTY', 'SRID=4275;LINESTRING Z EMPTY', 'POLYGON M EMPTY', 'MULTIPOINT EMPTY',
                  'GEOMETRYCOLLECTION(POINT EMPTY, MULTIPOLYGON EMPTY)', 'CIRCULARSTRING EMPTY',
                  'TIN EMPTY']::geometry[]) e;

-- dravin_contains: every vertex must be converted.
SELECT ST_AsText(g) AS g, dravin_contains(g, 'demo.grid') AS inside
FROM unnest(ARRAY['POINT(11 51)', 'LINESTRING(11 51, 13.75 52.75)', 'LINESTRING(11 51, 13.76 52)',
                  'POLYGON((11 51, 12 51, 12 52, 11 51), (20 20, 21 20, 21 21, 20 20))',
                  'GEOMETRYCOLLECTION(POINT(11 51), POINT EMPTY)']::geometry[]) g;
