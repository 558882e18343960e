// Grid files the loader must refuse, one per fault, each made by changing
// one thing of a small valid grid.  Shared by the refused-file tests and the
// fuzzers' seed corpus.
#ifndef DRAVIN_TESTS_REFUSED_GRIDS_H
#define DRAVIN_TESTS_REFUSED_GRIDS_H

#include <string>
#include <vector>

#include "grid_fixture.h"

namespace fixture {

struct Refusal {
    const char *name;
    std::string bytes;
    bool reachesAllocation;  // the fault shows only in the records
    const char *reason;      // part of the failure text the loader gives
};

// The valid 2 x 2 degree grid with S = 4 that every refused file departs from.
Grid refusalBase();

std::vector<Refusal> refusals();

}  // namespace fixture

#endif
