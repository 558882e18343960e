// The EPSG codes of a source's two systems from PROJ's database (proj.db),
// for a grid file it names.
#ifndef DRAVIN_IMPORT_PROJ_DB_CODES_H
#define DRAVIN_IMPORT_PROJ_DB_CODES_H

#include <string>

#include "grid_import.h"

namespace dravin::import {

// The proj.db an import reads: where PROJ_DATA or PROJ_LIB is set, in
// their folders only (as PROJ looks); else beside the source file, then in
// /usr/share/proj and /usr/local/share/proj; "" when there is none.
std::string findProjDb(const std::string &sourcePath);

// Sets the source's codes that are still 0 from the transformations of
// the database at dbPath that use the grid file named fileName (or a name
// the database gives the same grid; letters' case aside): the one transformation there is, or,
// where there are several, the one whose two systems' names match the
// source's own (one name the start of the other, letters and digits
// only).  Leaves them as they are where the database is missing, can't be
// read or names none or several; this build without SQLite never sets them.
void codesFromProjDb(const std::string &dbPath, const std::string &fileName, SourceGrid *grid);

// Whether a system's name in the source and one in the database name the
// same system, as codesFromProjDb takes them.
bool sameSystemName(const std::string &own, const std::string &database);

}  // namespace dravin::import

#endif
