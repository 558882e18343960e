// Why a load fails: the DRAVIN_LOAD_* codes of the one list of statuses
// (dravin_common.h), their texts and properties in status_table.h.  The
// numbers and the texts are stable; docs/grid-format.md tables them, and a
// test holds that table to these.
#ifndef DRAVIN_LOAD_FAILURE_H
#define DRAVIN_LOAD_FAILURE_H

#include <cstddef>
#include <cstdint>

#include "dravin_common.h"

namespace dravin {

// A load's outcome: record is the record a failure names, else -1.
struct LoadResult {
    DravinLoadFailure failure;
    std::int64_t record;
};

constexpr LoadResult kLoaded = {DRAVIN_LOAD_OK, -1};

inline bool succeeded(const LoadResult &r)
{
    return r.failure == DRAVIN_LOAD_OK;
}

// The fixed text of a code, lower case, without a record number; "" for
// none.
const char *loadFailureText(DravinLoadFailure failure);

// The whole text of an outcome, as the trace writes it: the fixed text, with
// the record where the code names one ("record 3 is not finite in grid
// units").  "" for a success.
void describeLoadFailure(const LoadResult &result, char *out, std::size_t size);

}  // namespace dravin

#endif
