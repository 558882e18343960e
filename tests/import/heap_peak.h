// The heap's high-water mark in this process, for the importer's memory
// checks: every malloc, operator new and libtiff allocation counted.  Under
// AddressSanitizer through its allocation hooks, with glibc otherwise by
// taking the C library's malloc in hand; elsewhere not measured.
#ifndef DRAVIN_TESTS_HEAP_PEAK_H
#define DRAVIN_TESTS_HEAP_PEAK_H

#include <cstdint>

namespace heap_peak {

// Whether this build counts.
bool measured();

// Starts a new high-water mark at the bytes in use now.
void reset();

// The most bytes in use since reset(), above what was in use at reset().
std::int64_t peakSinceReset();

}  // namespace heap_peak

#endif
