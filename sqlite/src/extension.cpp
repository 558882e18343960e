// extension.cpp -- the module's one entry point: SQLite calls it on
// .load / load_extension() with the connection to register on.
#include "functions.h"

SQLITE_EXTENSION_INIT1

extern "C" __attribute__((visibility("default"))) int sqlite3_dravinsqlite_init(::sqlite3 *db, char **message,
                                                                                const sqlite3_api_routines *api)
{
    SQLITE_EXTENSION_INIT2(api);
    using namespace dravin::sqlite;
    GridCache *cache = grid_cache_new();
    if (cache == nullptr)
        return SQLITE_NOMEM;
    int rc = register_conversions(db, cache);
    grid_cache_unref(cache);  // the functions hold it now
    if (rc == SQLITE_OK)
        rc = register_geopackage(db);
    if (rc != SQLITE_OK && message != nullptr)
        *message = sqlite3_mprintf("dravin_sqlite: %s", sqlite3_errstr(rc));
    return rc;
}
