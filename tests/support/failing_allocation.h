// A stand-in for the library's grid allocation that fails on demand.  The
// fault-injection tests link it in place of src/grid_allocation.cpp.
#ifndef DRAVIN_TESTS_FAILING_ALLOCATION_H
#define DRAVIN_TESTS_FAILING_ALLOCATION_H

namespace failing_allocation {

// From now on, counting from 1, allocation k fails; with persistent set,
// every one after it fails too.  k = 0 lets every allocation succeed.
void failAt(int k, bool persistent = false);

// Grid allocations asked for since the last failAt.
int made();

}  // namespace failing_allocation

#endif
