-- SRIDs through ntf.grid, ntf_r93 imported with the tool's defaults: NTF
-- (4275) is its GPS side, RGF93 (4171) its Mas side.  A geometry goes in
-- with its direction's input SRID or 0 and comes out with the other side's.
\getenv grids DRAVIN_TEST_GRIDS
SET dravin.grid_directory = :'grids';
SET extra_float_digits = 0;

SELECT ST_AsEWKT(dravin_to_mas('SRID=4275;POINT(2.35 48.85)'::geometry, 'ntf.grid')) AS ntf_to_rgf93,
       ST_AsEWKT(dravin_to_mas('POINT(2.35 48.85)'::geometry, 'ntf.grid')) AS srid_0_to_rgf93,
       ST_AsEWKT(dravin_to_gps('SRID=4171;LINESTRING(2.349 48.85, 3 47)'::geometry, 'ntf.grid')) AS rgf93_to_ntf;

-- Any other SRID is an error naming both codes: Lambert-93's metres, and
-- each side's own code in the wrong direction.
SELECT dravin_to_mas('SRID=2154;POINT(652000 6862000)'::geometry, 'ntf.grid');
SELECT dravin_to_gps('SRID=4275;POINT(2.35 48.85)'::geometry, 'ntf.grid');
SELECT dravin_to_mas('SRID=4171;POINT(2.35 48.85)'::geometry, 'ntf.grid');

-- dravin_transform picks the direction by the target SRID: to RGF93 is to
-- Mas, to NTF the exact inverse, each the bits of its own function.
SELECT ST_AsEWKT(t) AS transformed,
       ST_AsEWKB(t) = ST_AsEWKB(CASE WHEN target = 4171 THEN dravin_to_mas(g, 'ntf.grid')
                                     ELSE dravin_to_gps(g, 'ntf.grid') END) AS same_bits
FROM (VALUES ('SRID=4275;POINT(2.35 48.85)'::geometry, 4171), ('POINT(2.35 48.85)', 4171),
             ('SRID=4171;POINT(2.349 48.85)', 4275), ('POINT(2.349 48.85)', 4275)) v(g, target),
     LATERAL dravin_transform(g, 'ntf.grid', target) t;
-- There and back: the exact inverse is the point itself within 1e-9 degrees.
SELECT ST_SRID(b) AS srid, abs(ST_X(b) - 2.35) < 1e-9 AND abs(ST_Y(b) - 48.85) < 1e-9 AS back_within_1e_9
FROM dravin_transform(dravin_transform('SRID=4275;POINT(2.35 48.85)'::geometry, 'ntf.grid', 4171), 'ntf.grid', 4275) b;
SELECT dravin_transform('SRID=4275;POINT(2.35 48.85)'::geometry, 'ntf.grid', 2154);
SELECT dravin_transform('SRID=2154;POINT(652000 6862000)'::geometry, 'ntf.grid', 4171);
-- By the system's name (any case), 'EPSG:n' or n, as the grid library
-- reads them: the SRID overload's bits.
SELECT target, ST_AsEWKB(dravin_transform(g, 'ntf.grid', target)) = ST_AsEWKB(dravin_transform(g, 'ntf.grid', srid))
         AS same_as_by_srid
FROM (VALUES ('SRID=4275;POINT(2.35 48.85)'::geometry, 'RGF93', 4171), ('POINT(2.35 48.85)', 'epsg:4171', 4171),
             ('SRID=4171;POINT(2.349 48.85)', 'ntf', 4275), ('POINT(2.349 48.85)', 'EPSG:4275', 4275),
             ('POINT(2.349 48.85)', '4275', 4275)) v(g, target, srid);
SELECT dravin_transform('SRID=4275;POINT(2.35 48.85)'::geometry, 'ntf.grid', 'WGS 84');
SELECT dravin_transform('POINT(2.35 48.85)'::geometry, 'ntf.grid', 'EPSG:04171');
SELECT dravin_transform(NULL::geometry, 'ntf.grid', 4171) IS NULL AS geometry_null,
       dravin_transform('POINT(2 47)'::geometry, 'ntf.grid', NULL) IS NULL AS target_null;

-- A grid set, nested.set (a child off its parent, imported with DHDN's and
-- ETRS89's codes, 4314 and 4258), knows its systems as a grid does: the
-- SRIDs in and out, the errors, and dravin_transform by SRID and by name,
-- here in the grandchild, the finest member.
SELECT ST_AsEWKT(dravin_to_mas('SRID=4314;POINT(11.3 51.3)'::geometry, 'nested.set')) AS dhdn_to_etrs89,
       ST_SRID(dravin_to_gps('POINT(11.3 51.3)'::geometry, 'nested.set')) AS etrs89_to_dhdn_srid;
SELECT dravin_to_mas('SRID=4258;POINT(11.3 51.3)'::geometry, 'nested.set');
SELECT ST_SRID(t) AS srid,
       ST_AsEWKB(t) = ST_AsEWKB(CASE WHEN target = 4258 THEN dravin_to_mas(g, 'nested.set')
                                     ELSE dravin_to_gps(g, 'nested.set') END) AS same_bits,
       ST_AsEWKB(t) = ST_AsEWKB(dravin_transform(g, 'nested.set', name)) AS same_by_name
FROM (VALUES ('SRID=4314;POINT(11.3 51.3)'::geometry, 4258, 'TO'), ('POINT(11.3 51.3)', 4258, 'epsg:4258'),
             ('SRID=4258;POINT(11.3 51.3)', 4314, 'from'), ('POINT(12.9 51.1)', 4314, 'FROM')) v(g, target, name),
     LATERAL dravin_transform(g, 'nested.set', target) t;
SELECT dravin_transform('SRID=4314;POINT(11.3 51.3)'::geometry, 'nested.set', 'WGS 84');

-- A grid that records no codes (the demo grid) keeps the input's SRID, and
-- has no SRID to transform to.
RESET dravin.grid_directory;
SELECT ST_SRID(dravin_to_mas('SRID=2154;POINT(11.3 51.2)'::geometry, 'demo.grid')) AS kept;
SELECT dravin_transform('SRID=4275;POINT(11.3 51.2)'::geometry, 'demo.grid', 4171);
SELECT dravin_transform('POINT(11.3 51.2)'::geometry, 'demo.grid', 'ETRS89');
