// Built without SQLite: PROJ's database is not read.
#include "proj_db_codes.h"

namespace dravin::import {

void codesFromProjDb(const std::string &, const std::string &, SourceGrid *) {}

}  // namespace dravin::import
