// The import's options as the script gives them, over the library's
// defaults: for dravin_js_import() and dravin_js_import_tiff().
#ifndef DRAVIN_JS_IMPORT_OPTIONS_H
#define DRAVIN_JS_IMPORT_OPTIONS_H

#include "dravin_import.h"
#include "js_layout.h"

namespace js {

// subdivisions, marginCells, fill, gps, maxRecords, maxErrorMetres.
constexpr int kOptionCount = 6;

// The values whose js::GivenOption bits are set in given, each a number
// as the script has it (fill and gps as DRAVIN_IMPORT_FILL_* and
// DRAVIN_IMPORT_GPS_*), into *options over the defaults, with result's
// grid emptied.  False, with the refusal in result's message, for one that
// is no whole number of its field's type, before it could wrap round.
bool takeOptions(int given, const double values[kOptionCount], DravinImportOptions *options, ImportResult *result);

}  // namespace js

#endif
