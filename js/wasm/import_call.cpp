// The import for the package's script: dravin_import_memory() with its
// options given one by one, so that the script need not know the C
// record's layout.
#include "dravin_import.h"
#include "status_table.h"

namespace {

// Which options the script gives; the others keep their defaults.
enum GivenOption {
    kSubdivisions = 1,
    kMarginCells = 2,
    kFill = 4,
    kGps = 8,
    kMaxRecords = 16,
    kMaxErrorMetres = 32,
};

}  // namespace

// given: the GivenOption bits of the options that follow; fill and gps as
// DRAVIN_IMPORT_FILL_* and DRAVIN_IMPORT_GPS_*.  The rest as for
// dravin_import_memory().
extern "C" DRAVIN_IMPORT_API int dravin_js_import(const void *source, size_t source_size, int given,
                                                  int subdivisions, int margin_cells, int fill, int gps,
                                                  double max_records, double max_error_metres, void **grid,
                                                  size_t *grid_size, char *message, size_t message_size)
{
    DravinImportOptions options;
    dravin_import_default_options(&options);
    if (given & kSubdivisions)
        options.subdivisions = subdivisions;
    if (given & kMarginCells)
        options.margin_cells = margin_cells;
    if (given & kFill)
        options.fill = fill;
    if (given & kGps)
        options.gps = gps;
    if (given & kMaxRecords)
        options.max_records = static_cast<long long>(max_records);
    if (given & kMaxErrorMetres)
        options.max_error_metres = max_error_metres;
    return dravin_import_memory(source, source_size, &options, grid, grid_size, nullptr, message, message_size);
}

// The one text call of the one list of statuses, which the grid library
// exports: the import module has it too, so that the script reads every
// status's text the same way from either module.
extern "C" DRAVIN_IMPORT_API const char *dravin_status_text(int status)
{
    return dravin::statusText(status);
}
