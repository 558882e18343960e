// Buckets of a source's subgrids by extent: the lookup of a point and the
// search for the nearest top-level subgrid read only the subgrids whose
// extent reaches the point's bucket, so that an import takes time in
// proportion to its records, whatever the number of subgrids.
#ifndef DRAVIN_IMPORT_SUBGRID_INDEX_H
#define DRAVIN_IMPORT_SUBGRID_INDEX_H

#include <cstdint>
#include <memory>
#include <vector>

#include "grid_import.h"

namespace dravin::import {

struct SubgridIndex {
    double west, south;          // the box around every subgrid's held area
    double width, height;        // of one bucket, degrees
    std::int32_t columns, rows;  // buckets
    // Per bucket, in ascending order, the subgrids whose held area reaches
    // it: all of them, then the top-level ones only.
    std::vector<std::uint32_t> allStarts, all;
    std::vector<std::uint32_t> topStarts, top;

    // The bucket that holds (or is nearest) the point; false for NaN.
    bool bucketOf(double lon, double lat, std::int32_t *column, std::int32_t *row) const;
};

// The index of a grid whose subgrids are checked (finite extents, positive
// spacings).  May throw std::bad_alloc.
std::shared_ptr<const SubgridIndex> buildSubgridIndex(const SourceGrid &grid);

}  // namespace dravin::import

#endif
