#include "load_failure.h"

#include <cstdio>

namespace dravin {

const char *loadFailureText(DravinLoadFailure failure)
{
    switch (failure) {
    case DRAVIN_LOAD_OK: return "";
    case DRAVIN_LOAD_NO_FILE_NAME: return "no file name given";
    case DRAVIN_LOAD_CANNOT_OPEN: return "cannot open the file";
    case DRAVIN_LOAD_NOT_REGULAR_FILE: return "not a regular file";
    case DRAVIN_LOAD_HEADER_TRUNCATED: return "file ends inside the header";
    case DRAVIN_LOAD_SUBDIVISIONS_NOT_POSITIVE: return "subdivisions per degree not positive";
    case DRAVIN_LOAD_RECORD_COUNT_TOO_SMALL:
        return "record count negative or below the subdivisions per degree";
    case DRAVIN_LOAD_X_BOUNDS_EMPTY: return "x bounds empty (xMax <= xMin)";
    case DRAVIN_LOAD_Y_BOUNDS_EMPTY: return "y bounds empty (yMax <= yMin)";
    case DRAVIN_LOAD_GRID_TOO_LARGE: return "grid too large for 32-bit sample indices";
    case DRAVIN_LOAD_RECORDS_BELOW_BOUNDS: return "record count below the samples the bounds declare";
    case DRAVIN_LOAD_FILE_SHORTER_THAN_RECORDS: return "file shorter than its records";
    case DRAVIN_LOAD_OUT_OF_MEMORY: return "out of memory";
    case DRAVIN_LOAD_READ_ERROR: return "read error";
    case DRAVIN_LOAD_RECORD_NOT_FINITE: return "is not finite in grid units";
    case DRAVIN_LOAD_START_OUT_OF_RANGE: return "x outside the range of subdivision starts";
    case DRAVIN_LOAD_STARTS_NOT_INCREASING: return "subdivision starts do not increase";
    case DRAVIN_LOAD_OFFSET_TOO_LARGE: return "offset too large to interpolate";
    case DRAVIN_LOAD_GRID_SET: return "a grid set, which only the grid API opens";
    case DRAVIN_LOAD_SET_DAMAGED: return "grid set directory damaged";
    }
    return "unknown failure";
}

void describeLoadFailure(const LoadResult &r, char *out, std::size_t size)
{
    if (size == 0)
        return;
    const char *text = loadFailureText(r.failure);
    const long long record = static_cast<long long>(r.record);
    switch (r.failure) {
    case DRAVIN_LOAD_RECORD_NOT_FINITE:
        std::snprintf(out, size, "record %lld %s", record, text);
        break;
    case DRAVIN_LOAD_START_OUT_OF_RANGE:
    case DRAVIN_LOAD_STARTS_NOT_INCREASING:
    case DRAVIN_LOAD_OFFSET_TOO_LARGE:
        std::snprintf(out, size, "record %lld: %s", record, text);
        break;
    default:
        std::snprintf(out, size, "%s", text);
        break;
    }
}

}  // namespace dravin
