// sqlite_api.h -- SQLite's interface as a loadable extension sees it: every
// call goes through the table the host hands to the entry point.
#ifndef DRAVIN_SQLITE_API_H
#define DRAVIN_SQLITE_API_H

#include <sqlite3ext.h>

SQLITE_EXTENSION_INIT3

#endif
