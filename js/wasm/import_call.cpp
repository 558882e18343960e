// The import for the package's script: dravin_import_memory() with its
// options given one by one over the library's defaults, so that the script
// need not know the C record's layout, and its result in js_layout.h's
// record.
#include <climits>
#include <cstdio>

#include "dravin_import.h"
#include "import_options.h"
#include "js_layout.h"
#include "status_table.h"

namespace {

// v as a whole number from lo to hi, or false.
bool whole(double v, double lo, double hi, long long *out)
{
    if (!(v >= lo && v <= hi) || static_cast<double>(static_cast<long long>(v)) != v)
        return false;
    *out = static_cast<long long>(v);
    return true;
}

}  // namespace

bool js::takeOptions(int given, const double values[kOptionCount], DravinImportOptions *options, ImportResult *result)
{
    result->grid = nullptr;
    result->grid_size = 0;
    char *message = result->message;
    const std::size_t size = sizeof result->message;
    dravin_import_default_options(options);
    const struct {
        int bit;
        double value;
        int *field;
        const char *refusal;
    } ints[] = {
        {js::kGivenSubdivisions, values[0], &options->subdivisions, "subdivisions is out of range"},
        {js::kGivenMarginCells, values[1], &options->margin_cells, "marginCells is out of range"},
        {js::kGivenFill, values[2], &options->fill, "fill is out of range"},
        {js::kGivenGps, values[3], &options->gps, "gps is out of range"},
    };
    long long v = 0;
    for (const auto &o : ints) {
        if ((given & o.bit) == 0)
            continue;
        if (!whole(o.value, INT_MIN, INT_MAX, &v)) {
            std::snprintf(message, size, "%s", o.refusal);
            return false;
        }
        *o.field = static_cast<int>(v);
    }
    if (given & js::kGivenMaxRecords) {
        // Within long long (2^63 is about 9.22e18).
        if (!whole(values[4], -9.2e18, 9.2e18, &v)) {
            std::snprintf(message, size, "maxRecords is out of range");
            return false;
        }
        options->max_records = v;
    }
    if (given & js::kGivenMaxErrorMetres)
        options->max_error_metres = values[5];
    return true;
}

// The options as js::takeOptions() takes them; the source as for
// dravin_import_memory(); on success result->grid holds the grid's bytes;
// result->message always holds the message.
extern "C" DRAVIN_IMPORT_API int dravin_js_import(const void *source, size_t source_size, int given,
                                                  double subdivisions, double margin_cells, double fill,
                                                  double gps, double max_records, double max_error_metres,
                                                  js::ImportResult *result)
{
    DravinImportOptions options;
    const double values[js::kOptionCount] = {subdivisions, margin_cells, fill, gps, max_records, max_error_metres};
    if (!js::takeOptions(given, values, &options, result))
        return DRAVIN_IMPORT_BAD_ARGUMENT;
    return dravin_import_memory(source, source_size, &options, &result->grid, &result->grid_size, nullptr,
                                result->message, sizeof result->message);
}

// The one text call of the one list of statuses, which the grid library
// exports: the import module has it too, so that the script reads every
// status's text the same way from either module.
extern "C" DRAVIN_IMPORT_API const char *dravin_status_text(int status)
{
    return dravin::statusText(status);
}
