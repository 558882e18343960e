/*
 * Makes grid set files in memory. member builds a grid and its directory entry, encodeSet lays the
 * directory and the encoded grids out as one string, and nameSystems then writes system names into
 * the first member of such a string. Offsets and lengths stay unset in an entry until encodeSet
 * fills them in, on its own copy of the members.
 */
#include "set_fixture.h"

#include <cmath>
#include <cstdio>

namespace set_fixture {

Member member(const char *name, std::int32_t parent, double west, double south, double east, double north,
              double step, double dx, double dy, bool varied)
{
    Member m;
    // Rounding keeps a quotient just below a whole number from losing a column; the 1 counts both
    // end nodes. From 0 to 4 by 0.5 gives 9.
    const auto columns = static_cast<std::int32_t>(std::lround((east - west) / step)) + 1;
    const auto rows = static_cast<std::int32_t>(std::lround((north - south) / step)) + 1;
    // With S = 1 a cell is one degree of the grid, so offsets are divided by the step: 0.01
    // degrees at step 0.5 become 0.02.
    m.grid = fixture::makeGrid(1, -1, columns - 1, -1, rows - 1, true,
                               [dx, dy, step, varied](double x, double y, double *ox, double *oy) {
                                   double sx = 0.0, sy = 0.0;
                                   if (varied)
                                       fixture::smoothField(x, y, &sx, &sy);
                                   *ox = dx / step + 100.0 * sx;
                                   *oy = dy / step + 100.0 * sy;
                               });
    m.entry = dravin::SetEntry{};
    m.entry.parent = parent;
    m.entry.west = west;
    m.entry.south = south;
    m.entry.east = east;
    m.entry.north = north;
    m.entry.lonStep = m.entry.latStep = step;
    m.entry.lonHold = m.entry.latHold = 1e-5 * 2.0 * step;
    std::snprintf(m.entry.name, sizeof m.entry.name, "%s", name);
    return m;
}

std::string encodeSet(std::vector<Member> members)
{
    const std::int32_t n = static_cast<std::int32_t>(members.size());
    std::string out(static_cast<std::size_t>(dravin::setMembersStart(n)), '\0');
    auto *bytes = reinterpret_cast<unsigned char *>(out.data());
    dravin::encodeSetHeader(n, bytes);
    // Offsets count from the start of the file, so the first grid begins right after the space
    // kept for the directory.
    std::int64_t at = dravin::setMembersStart(n);
    // Grids collect apart from out because bytes points into it, and growing out could move its
    // storage.
    std::string body;
    for (std::int32_t k = 0; k < n; ++k) {
        const std::string grid = fixture::encode(members[k].grid);
        members[k].entry.offset = at;
        members[k].entry.length = static_cast<std::int64_t>(grid.size());
        dravin::encodeSetEntry(members[k].entry, bytes + dravin::kSetHeaderSize + k * dravin::kSetEntrySize);
        at += members[k].entry.length;
        body += grid;
    }
    return out + body;
}

std::string nameSystems(std::string set, const dravin::SetEntry &first, const dravin::GridTag &systems)
{
    // The member count, at byte 12 of the header, tells where the first member starts. The set
    // needs at least one.
    const std::int32_t count = dravin::readInt32BE(reinterpret_cast<const unsigned char *>(set.data()) + 12);
    dravin::encodeSetSystems(systems, first,
                             reinterpret_cast<unsigned char *>(&set[static_cast<std::size_t>(
                                 dravin::setMembersStart(count))]));
    return set;
}

dravin::GridTag germanSystems()
{
    dravin::GridTag t{};
    dravin::setTagName(t.sourceName, "DHDN90");
    dravin::setTagName(t.targetName, "ETRS89");
    t.sourceEpsg = 4314;
    t.targetEpsg = 4258;
    return t;
}

std::vector<Member> nestedMembers()
{
    // Parents are given by their index in this list, -1 for none, so reordering means renumbering.
    // DATELINE ends at 181 rather than -179 to keep east above west.
    return {member("PARENT", -1, 0, 0, 4, 4, 0.5, 0.01, 0.02), member("CHILD", 0, 1, 1, 2, 2, 0.25, 0.03, 0.04),
            member("GRAND", 1, 1.25, 1.25, 1.5, 1.5, 0.125, 0.05, 0.06),
            member("SIBLING", 0, 1.5, 1, 3, 2, 0.25, 0.07, 0.08),
            member("DATELINE", -1, 179, -1, 181, 1, 0.25, 0.09, 0.10)};
}

}  // namespace set_fixture
