#include "nest_by_extent.h"

#include <map>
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

// A subgrid that holds another holds its south-west node, so the
// candidates by extent are those the index lists at that node's bucket, in
// ascending order: one pass finds the top-level one and then each child in
// turn, as a scan of all would.
void nestSubgrids(SourceGrid *g, const std::vector<std::string> &gridNames,
                  const std::vector<std::string> &parentNames)
{
    for (Subgrid &s : g->subgrids)
        s.parent = -1;
    const std::shared_ptr<const SubgridIndex> index = buildSubgridIndex(*g);
    std::map<std::string, int> named;
    for (std::size_t k = 0; k < g->subgrids.size(); ++k) {
        Subgrid &s = g->subgrids[k];
        const std::string &name = gridNames[k], &parentName = parentNames[k];
        const auto found = parentName.empty() ? named.end() : named.find(parentName);
        const int parent = found != named.end() ? found->second : -1;
        // Named after its parent is looked up: a subgrid is never its own.
        if (!name.empty())
            named[name] = static_cast<int>(k);
        if (parent >= 0 && contains(g->subgrids[static_cast<std::size_t>(parent)], s)) {
            s.parent = parent;
            continue;
        }
        if (parentName.empty() && !name.empty())
            continue;  // top-level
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
