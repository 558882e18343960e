// The import for the package's script: dravin_import_memory() with its
// options given one by one, so that the script need not know the C
// record's layout.
#include "dravin_import.h"

// fill: DRAVIN_IMPORT_FILL_*; gps: DRAVIN_IMPORT_GPS_*; a negative
// max_error_metres keeps the default.  The rest as for
// dravin_import_memory().
extern "C" DRAVIN_IMPORT_API int dravin_js_import(const void *source, size_t source_size, int subdivisions,
                                                  int margin_cells, int fill, int gps, double max_records,
                                                  double max_error_metres, void **grid, size_t *grid_size,
                                                  char *message, size_t message_size)
{
    DravinImportOptions options;
    dravin_import_default_options(&options);
    options.subdivisions = subdivisions;
    options.margin_cells = margin_cells;
    options.fill = fill;
    options.gps = gps;
    options.max_records = static_cast<long long>(max_records);
    if (max_error_metres >= 0)
        options.max_error_metres = max_error_metres;
    return dravin_import_memory(source, source_size, &options, grid, grid_size, nullptr, message, message_size);
}
