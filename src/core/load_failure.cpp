#include "load_failure.h"

#include <cstdio>

namespace dravin {

const char *loadFailureText(LoadFailure failure)
{
    switch (failure) {
    case LoadFailure::none: return "";
    case LoadFailure::noFileName: return "no file name given";
    case LoadFailure::cannotOpen: return "cannot open the file";
    case LoadFailure::notRegularFile: return "not a regular file";
    case LoadFailure::headerTruncated: return "file ends inside the header";
    case LoadFailure::subdivisionsNotPositive: return "subdivisions per degree not positive";
    case LoadFailure::recordCountBelowSubdivisions:
        return "record count negative or below the subdivisions per degree";
    case LoadFailure::xBoundsEmpty: return "x bounds empty (xMax <= xMin)";
    case LoadFailure::yBoundsEmpty: return "y bounds empty (yMax <= yMin)";
    case LoadFailure::tooLargeForIndices: return "grid too large for 32-bit sample indices";
    case LoadFailure::recordsBelowBounds: return "record count below the samples the bounds declare";
    case LoadFailure::fileShorterThanRecords: return "file shorter than its records";
    case LoadFailure::outOfMemory: return "out of memory";
    case LoadFailure::readError: return "read error";
    case LoadFailure::recordNotFinite: return "is not finite in grid units";
    case LoadFailure::startOutOfRange: return "x outside the range of subdivision starts";
    case LoadFailure::startsNotIncreasing: return "subdivision starts do not increase";
    case LoadFailure::offsetTooLarge: return "offset too large to interpolate";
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
    case LoadFailure::recordNotFinite:
        std::snprintf(out, size, "record %lld %s", record, text);
        break;
    case LoadFailure::startOutOfRange:
    case LoadFailure::startsNotIncreasing:
    case LoadFailure::offsetTooLarge:
        std::snprintf(out, size, "record %lld: %s", record, text);
        break;
    default:
        std::snprintf(out, size, "%s", text);
        break;
    }
}

}  // namespace dravin
