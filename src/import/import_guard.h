// What the import library's calls do with an exception before the C
// boundary: out of memory is said as such; any other is a fault of the
// library's own and is said as what it is, never passed off as memory.
#ifndef DRAVIN_IMPORT_IMPORT_GUARD_H
#define DRAVIN_IMPORT_IMPORT_GUARD_H

#include <cstddef>
#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "dravin_import.h"

namespace dravin::import {

// The text into the caller's buffer, cut to fit.
inline void putMessage(char *message, std::size_t size, const std::string &text)
{
    if (message == nullptr || size == 0)
        return;
    std::snprintf(message, size, "%s", text.c_str());
}

// run()'s code, or the code and text of the exception it threw.
template <class Run>
int catchingExceptions(char *message, std::size_t size, const Run &run)
{
    try {
        return run();
    } catch (const std::bad_alloc &) {
        putMessage(message, size, "out of memory");
        return DRAVIN_IMPORT_OUT_OF_MEMORY;
    } catch (const std::exception &e) {
        putMessage(message, size, std::string("unexpected failure: ") + e.what());
        return DRAVIN_IMPORT_UNEXPECTED;
    } catch (...) {
        putMessage(message, size, "unexpected failure of an unknown kind");
        return DRAVIN_IMPORT_UNEXPECTED;
    }
}

}  // namespace dravin::import

#endif
