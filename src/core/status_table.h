// The one list of statuses (DravinStatus in dravin_common.h): each code's
// text and properties, as data in one table.  Every layer asks this table;
// none compares codes by their order.
#ifndef DRAVIN_STATUS_TABLE_H
#define DRAVIN_STATUS_TABLE_H

#include "dravin_common.h"

namespace dravin {

struct StatusEntry {
    DravinStatus status;
    const char *name;   // the enumerator's name, "DRAVIN_LOAD_READ_ERROR"
    const char *text;   // the fixed text, lower case
    unsigned flags;     // DRAVIN_STATUS_* or-ed
};

// The entry of a status, or null for a number not in the list.
const StatusEntry *statusEntry(int status);

// Its text ("" for none) and properties (0 for none).
const char *statusText(int status);
unsigned statusFlags(int status);

// True when the status has every property of flags.
inline bool statusIs(int status, unsigned flags)
{
    return (statusFlags(status) & flags) == flags;
}

}  // namespace dravin

#endif
