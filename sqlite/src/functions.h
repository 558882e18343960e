// functions.h -- the SQL functions, registered on one connection.
#ifndef DRAVIN_SQLITE_FUNCTIONS_H
#define DRAVIN_SQLITE_FUNCTIONS_H

#include "grid_cache.h"
#include "sqlite_api.h"

namespace dravin::sqlite {

// The conversions and dravin_contains, sharing cache (each registration
// holds a reference).  An SQLite result code.
int register_conversions(::sqlite3 *db, GridCache *cache);

// ST_IsEmpty, ST_MinX, ST_MaxX, ST_MinY and ST_MaxY where the connection
// has none (GeoPackage's R-tree triggers call them), and dravin_gpkg_extent.
int register_geopackage(::sqlite3 *db);

}  // namespace dravin::sqlite

#endif
