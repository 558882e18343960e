// A GeoTIFF grid's subgrids nested as PROJ nests them: by name where the
// images give names, else by extent.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "grid_import.h"
#include "nest_by_extent.h"

namespace {

namespace imp = dravin::import;

imp::Subgrid box(double west, double south, int columns, int rows)
{
    imp::Subgrid s;
    s.west = west;
    s.south = south;
    s.lonStep = s.latStep = 0.5;
    s.columns = columns;
    s.rows = rows;
    s.parent = -1;
    s.unitDegrees = 1.0;
    s.latShift.assign(static_cast<std::size_t>(columns * rows), 0.0f);
    s.lonShift = s.latShift;
    return s;
}

TEST(NestSubgrids, by_name_where_named_else_by_extent)
{
    // A large grid, one inside it, one inside that, and one beside them.
    const std::vector<imp::Subgrid> boxes = {box(0, 0, 21, 21), box(2, 2, 9, 9), box(3, 3, 3, 3),
                                             box(20, 0, 5, 5)};
    const struct {
        const char *what;
        std::vector<std::string> names, parents;
        std::vector<int> want;
    } cases[] = {
        {"no names: by extent, down the first holding one", {"", "", "", ""}, {"", "", "", ""}, {-1, 0, 1, -1}},
        {"named, parents named", {"a", "b", "c", "d"}, {"", "a", "b", ""}, {-1, 0, 1, -1}},
        // Named with no parent named: top-level, inside another or not.
        {"named, no parents", {"a", "b", "c", "d"}, {"", "", "", ""}, {-1, -1, -1, -1}},
        {"a parent named past the grandparent", {"a", "b", "c", ""}, {"", "a", "a", ""}, {-1, 0, 0, -1}},
        // A parent that does not hold it, or none of that name: by extent.
        {"a parent that does not hold it", {"a", "b", "c", "d"}, {"", "d", "b", "a"}, {-1, 0, 1, -1}},
        {"a parent of no earlier name", {"a", "b", "c", ""}, {"", "a", "zz", ""}, {-1, 0, 1, -1}},
        {"its own name as parent", {"a", "b", "c", ""}, {"", "a", "c", ""}, {-1, 0, 1, -1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        imp::SourceGrid g;
        g.subgrids = boxes;
        imp::nestSubgrids(&g, c.names, c.parents);
        for (std::size_t k = 0; k < boxes.size(); ++k)
            EXPECT_EQ(g.subgrids[k].parent, c.want[k]) << "subgrid " << k;
    }
}

}  // namespace
