// grid_cache.h -- the grids of one connection, by path: each opened once and
// kept; the file is checked once a statement and read again when it changed.
#ifndef DRAVIN_SQLITE_GRID_CACHE_H
#define DRAVIN_SQLITE_GRID_CACHE_H

#include "dravin_grid.h"
#include "sqlite_api.h"

namespace dravin::sqlite {

struct GridCache;

// A new, empty cache, owned by one reference; null when out of memory.
GridCache *grid_cache_new();
void grid_cache_ref(GridCache *cache);
// Drops one reference; the last closes every grid no statement holds.
void grid_cache_unref(void *cache);

// The grid whose path is argument arg of the call: from the statement (a
// constant path is looked up once a statement), else from the cache after
// the file's identity is checked, else opened now.  Null after an error
// has been set on ctx (no path, a grid that does not load).
const DravinGrid *grid_argument(sqlite3_context *ctx, GridCache *cache, sqlite3_value *path, int arg);

}  // namespace dravin::sqlite

#endif
