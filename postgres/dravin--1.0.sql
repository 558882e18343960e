-- dravin 1.0: offset-grid conversions between GPS and Mas.
\echo Use "CREATE EXTENSION dravin CASCADE" to load this file. \quit

-- A grid is a file name in dravin.grid_directory; a NULL grid means the
-- setting dravin.grid.  The answers depend on the setting and on the file,
-- so the functions are STABLE: within a statement a grid file is read once.

CREATE FUNCTION dravin_to_mas(geom geometry, grid text DEFAULT NULL)
RETURNS geometry
AS 'MODULE_PATHNAME', 'dravin_to_mas_geometry'
LANGUAGE C STABLE PARALLEL SAFE CALLED ON NULL INPUT;

CREATE FUNCTION dravin_to_gps(geom geometry, grid text DEFAULT NULL, exact boolean DEFAULT true)
RETURNS geometry
AS 'MODULE_PATHNAME', 'dravin_to_gps_geometry'
LANGUAGE C STABLE PARALLEL SAFE CALLED ON NULL INPUT;

-- To the grid's system whose EPSG code is target_srid: the direction by the
-- SRIDs, the exact inverse for GPS.
CREATE FUNCTION dravin_transform(geom geometry, grid text, target_srid integer)
RETURNS geometry
AS 'MODULE_PATHNAME', 'dravin_transform_geometry'
LANGUAGE C STABLE PARALLEL SAFE CALLED ON NULL INPUT;

-- The same to the grid's system by its name (as dravin info shows it, any
-- case) or 'EPSG:n'.
CREATE FUNCTION dravin_transform(geom geometry, grid text, target_system text)
RETURNS geometry
AS 'MODULE_PATHNAME', 'dravin_transform_named'
LANGUAGE C STABLE PARALLEL SAFE CALLED ON NULL INPUT;

CREATE FUNCTION dravin_contains(geom geometry, grid text DEFAULT NULL)
RETURNS boolean
AS 'MODULE_PATHNAME', 'dravin_contains_geometry'
LANGUAGE C STABLE PARALLEL SAFE CALLED ON NULL INPUT;

CREATE FUNCTION dravin_to_mas(x float8, y float8, grid text DEFAULT NULL)
RETURNS float8[]
AS 'MODULE_PATHNAME', 'dravin_to_mas_xy'
LANGUAGE C STABLE PARALLEL SAFE CALLED ON NULL INPUT;

CREATE FUNCTION dravin_to_gps(x float8, y float8, grid text DEFAULT NULL, exact boolean DEFAULT true)
RETURNS float8[]
AS 'MODULE_PATHNAME', 'dravin_to_gps_xy'
LANGUAGE C STABLE PARALLEL SAFE CALLED ON NULL INPUT;

CREATE FUNCTION dravin_contains(x float8, y float8, grid text DEFAULT NULL)
RETURNS boolean
AS 'MODULE_PATHNAME', 'dravin_contains_xy'
LANGUAGE C STABLE PARALLEL SAFE CALLED ON NULL INPUT;
