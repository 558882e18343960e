// A grid the test owns, loaded from a fixture's bytes, beside the process
// grid that getMas and getGPS read, loaded from the same bytes.
#ifndef DRAVIN_TESTS_GRID_API_OWNED_GRID_H
#define DRAVIN_TESTS_GRID_API_OWNED_GRID_H

#include <string>

#include "grid_loader.h"
#include "offset_grid.h"
#include "process_load.h"

namespace suite {

class OwnedGrid {
public:
    OwnedGrid() = default;
    OwnedGrid(const OwnedGrid &) = delete;
    OwnedGrid &operator=(const OwnedGrid &) = delete;
    ~OwnedGrid() { dravin::releaseGrid(&grid_); }

    // Loads bytes into this grid and into the process grid.
    bool load(const std::string &bytes)
    {
        dravin::releaseGrid(&grid_);
        return dravin::succeeded(dravin::loadGridFromMemory(bytes.data(), bytes.size(), &grid_)) &&
               testing_state::loadFromMemory(bytes.data(), bytes.size()) == 1;
    }

    const dravin::OffsetGrid &grid() const { return grid_; }

private:
    dravin::OffsetGrid grid_ = {};
};

}  // namespace suite

#endif
