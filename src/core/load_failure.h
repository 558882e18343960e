// Why a load fails: the closed list of codes of the public header
// (DravinLoadFailure in dravin_grid.h), each with one fixed text here.  The
// numbers and the texts are stable; docs/grid-format.md tables them, and a
// test holds that table to these.
#ifndef DRAVIN_LOAD_FAILURE_H
#define DRAVIN_LOAD_FAILURE_H

#include <cstddef>
#include <cstdint>

#include "dravin_grid.h"

namespace dravin {

// The last code: new codes go after it, and this moves with them.
constexpr DravinLoadFailure kLastLoadFailure = DRAVIN_LOAD_SET_DAMAGED;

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
