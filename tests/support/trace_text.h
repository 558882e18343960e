// The loader's trace messages as a host sees them, written out once for all
// the tests that check a trace.
#ifndef DRAVIN_TESTS_TRACE_TEXT_H
#define DRAVIN_TESTS_TRACE_TEXT_H

#include <string>

namespace trace_text {

inline const std::string kFree = "\nKorvel: 1 - free";
inline const std::string kOpen = "\nKorvel: 2 - fopen_s";
inline const std::string kMalloc = "\nKorvel: 2 - malloc";
inline const std::string kClose = "\nKorvel: 3 - fclose";

// The closing message of a load that failed for the given reason.
inline std::string failure(const std::string &reason)
{
    return "\nKorvel: load failed: " + reason + "; previous grid kept";
}

}  // namespace trace_text

#endif
