#include "load_failure.h"

#include <cstdio>

#include "status_table.h"

namespace dravin {

const char *loadFailureText(DravinLoadFailure failure)
{
    return failure == DRAVIN_LOAD_OK ? "" : statusText(failure);
}

void describeLoadFailure(const LoadResult &r, char *out, std::size_t size)
{
    if (size == 0)
        return;
    const char *text = loadFailureText(r.failure);
    const long long record = static_cast<long long>(r.record);
    // A text that starts with a verb has the record as its subject:
    // "record 3 is not finite in grid units".
    if (!statusIs(r.failure, DRAVIN_STATUS_NAMES_RECORD))
        std::snprintf(out, size, "%s", text);
    else if (r.failure == DRAVIN_LOAD_RECORD_NOT_FINITE)
        std::snprintf(out, size, "record %lld %s", record, text);
    else
        std::snprintf(out, size, "record %lld: %s", record, text);
}

}  // namespace dravin
