#include "nest_by_extent.h"

#include <memory>

#include "subgrid_index.h"
#include "surface.h"

namespace dravin::import {
namespace {

bool contains(const Subgrid &outer, const Subgrid &inner)
{
    return holds(outer, inner.west, inner.south) && holds(outer, inner.east(), inner.north());
}

}  // namespace

// Parents by containment, as PROJ nests the subgrids of a GeoTIFF grid:
// each subgrid goes under the first earlier top-level subgrid whose extent
// holds it, and so on down.  Sets each subgrid's parent.  A subgrid that
// holds another holds its south-west node, so the candidates are those the
// index lists at that node's bucket, in ascending order: one pass finds the
// top-level one and then each child in turn, as a scan of all would.
void nestByExtent(SourceGrid *g)
{
    for (Subgrid &s : g->subgrids)
        s.parent = -1;
    const std::shared_ptr<const SubgridIndex> index = buildSubgridIndex(*g);
    for (std::size_t k = 0; k < g->subgrids.size(); ++k) {
        Subgrid &s = g->subgrids[k];
        std::int32_t column, row;
        if (!index->bucketOf(s.west, s.south, &column, &row))
            continue;
        const std::size_t b = static_cast<std::size_t>(row) * index->columns + column;
        int at = -1;
        for (std::uint32_t i = index->allStarts[b]; i < index->allStarts[b + 1] && index->all[i] < k; ++i) {
            const Subgrid &o = g->subgrids[index->all[i]];
            if ((at < 0 ? o.parent < 0 : o.parent == at) && contains(o, s))
                at = static_cast<int>(index->all[i]);
        }
        s.parent = at;
    }
}

}  // namespace dravin::import
