// Why a load fails: a closed list of codes, each with one fixed text.  The
// numbers are stable; new codes go at the end.
#ifndef DRAVIN_LOAD_FAILURE_H
#define DRAVIN_LOAD_FAILURE_H

#include <cstddef>
#include <cstdint>

namespace dravin {

enum class LoadFailure : int {
    none = 0,
    noFileName = 1,                     // "no file name given"
    cannotOpen = 2,                     // "cannot open the file"
    notRegularFile = 3,                 // "not a regular file"
    headerTruncated = 4,                // "file ends inside the header"
    subdivisionsNotPositive = 5,
    recordCountBelowSubdivisions = 6,
    xBoundsEmpty = 7,
    yBoundsEmpty = 8,
    tooLargeForIndices = 9,
    recordsBelowBounds = 10,
    fileShorterThanRecords = 11,
    outOfMemory = 12,
    readError = 13,
    recordNotFinite = 14,               // names a record
    startOutOfRange = 15,               // names a record
    startsNotIncreasing = 16,           // names a record
    offsetTooLarge = 17,                // names a record
};

// A load's outcome: record is the record a failure names, else -1.
struct LoadResult {
    LoadFailure failure;
    std::int64_t record;
};

constexpr LoadResult kLoaded = {LoadFailure::none, -1};

inline bool succeeded(const LoadResult &r)
{
    return r.failure == LoadFailure::none;
}

// The fixed text of a code, lower case, without a record number; "" for
// none.
const char *loadFailureText(LoadFailure failure);

// The whole text of an outcome, as the trace writes it: the fixed text, with
// the record where the code names one ("record 3 is not finite in grid
// units").  "" for a success.
void describeLoadFailure(const LoadResult &result, char *out, std::size_t size);

}  // namespace dravin

#endif
