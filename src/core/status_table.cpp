/*
 * Turns a status number into its fixed text and its property flags by searching one constant
 * table. The text and flag lookups both go through the same search, so they agree on which numbers
 * are known. The table is built at compile time and never written, so no call has to come first
 * and the pointers handed out stay valid.
 */
#include "status_table.h"

namespace dravin {
namespace {

constexpr unsigned kArgument = DRAVIN_STATUS_ARGUMENT;
constexpr unsigned kRefused = DRAVIN_STATUS_REFUSED;
constexpr unsigned kIo = DRAVIN_STATUS_IO;
constexpr unsigned kMemory = DRAVIN_STATUS_OUT_OF_MEMORY;
constexpr unsigned kRecord = DRAVIN_STATUS_NAMES_RECORD;

// The # operator takes the argument as spelled, so the stored name matches the enumerator without
// being typed twice.
#define ENTRY(code, text, flags) {code, #code, text, flags}
// Flags are or-ed where a status has several properties: DRAVIN_LOAD_RECORD_NOT_FINITE carries
// kRefused | kRecord, so statusIs holds for either flag or both together. Zero flags do not mean
// success, since DRAVIN_UNAVAILABLE and DRAVIN_UNEXPECTED have none either.
constexpr StatusEntry kEntries[] = {
    ENTRY(DRAVIN_OK, "success", 0),
    ENTRY(DRAVIN_BAD_ARGUMENT, "bad argument", kArgument),
    ENTRY(DRAVIN_UNAVAILABLE, "a format this build lacks", 0),
    ENTRY(DRAVIN_CANNOT_WRITE, "the file can't be written", kIo),
    ENTRY(DRAVIN_OUT_OF_MEMORY, "out of memory", kMemory),
    ENTRY(DRAVIN_UNKNOWN_FORMAT, "not a source format the importer reads", kRefused),
    ENTRY(DRAVIN_SOURCE_DAMAGED, "the source is damaged or holds what no grid can represent", kRefused),
    ENTRY(DRAVIN_TOO_LARGE, "past a limit of the import", kRefused),
    ENTRY(DRAVIN_NOT_FAITHFUL, "the grid departs from the source by more than allowed", kRefused),
    ENTRY(DRAVIN_CANNOT_READ, "the source can't be read", kIo),
    ENTRY(DRAVIN_UNEXPECTED, "an unexpected failure inside the library", 0),
    ENTRY(DRAVIN_LOAD_NO_FILE_NAME, "no file name given", kArgument),
    ENTRY(DRAVIN_LOAD_CANNOT_OPEN, "cannot open the file", kIo),
    ENTRY(DRAVIN_LOAD_NOT_REGULAR_FILE, "not a regular file", kIo),
    ENTRY(DRAVIN_LOAD_HEADER_TRUNCATED, "file ends inside the header", kRefused),
    ENTRY(DRAVIN_LOAD_SUBDIVISIONS_NOT_POSITIVE, "subdivisions per degree not positive", kRefused),
    ENTRY(DRAVIN_LOAD_RECORD_COUNT_TOO_SMALL, "record count negative or below the subdivisions per degree", kRefused),
    ENTRY(DRAVIN_LOAD_X_BOUNDS_EMPTY, "x bounds empty (xMax <= xMin)", kRefused),
    ENTRY(DRAVIN_LOAD_Y_BOUNDS_EMPTY, "y bounds empty (yMax <= yMin)", kRefused),
    ENTRY(DRAVIN_LOAD_GRID_TOO_LARGE, "grid too large for 32-bit sample indices", kRefused),
    ENTRY(DRAVIN_LOAD_RECORDS_BELOW_BOUNDS, "record count below the samples the bounds declare", kRefused),
    ENTRY(DRAVIN_LOAD_FILE_SHORTER_THAN_RECORDS, "file shorter than its records", kRefused),
    ENTRY(DRAVIN_LOAD_OUT_OF_MEMORY, "out of memory", kMemory),
    ENTRY(DRAVIN_LOAD_READ_ERROR, "read error", kIo),
    ENTRY(DRAVIN_LOAD_RECORD_NOT_FINITE, "is not finite in grid units", kRefused | kRecord),
    ENTRY(DRAVIN_LOAD_START_OUT_OF_RANGE, "x outside the range of subdivision starts", kRefused | kRecord),
    ENTRY(DRAVIN_LOAD_STARTS_NOT_INCREASING, "subdivision starts do not increase", kRefused | kRecord),
    ENTRY(DRAVIN_LOAD_OFFSET_TOO_LARGE, "offset too large to interpolate", kRefused | kRecord),
    ENTRY(DRAVIN_LOAD_GRID_SET, "a grid set, which only the grid API opens", kRefused),
    ENTRY(DRAVIN_LOAD_SET_DAMAGED, "grid set directory damaged", kRefused),
};
#undef ENTRY

}  // namespace

const StatusEntry *statusEntry(int status)
{
    // The search compares codes for equality, so entries may stand in any order and the codes may
    // have gaps; were a code listed twice, the first entry would win.
    for (const StatusEntry &e : kEntries)
        if (e.status == status)
            return &e;
    return nullptr;
}

const char *statusText(int status)
{
    const StatusEntry *e = statusEntry(status);
    // An unlisted number gives an empty string, not null, so the result can be printed without a
    // check.
    return e != nullptr ? e->text : "";
}

unsigned statusFlags(int status)
{
    const StatusEntry *e = statusEntry(status);
    // With zero for an unlisted number, statusIs is false for it whenever at least one flag is
    // asked for.
    return e != nullptr ? e->flags : 0;
}

}  // namespace dravin
