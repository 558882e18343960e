// NTv2 files made in code, for the reader's tests and as PROJ's input: a
// list of subgrids written in either byte order.
#ifndef DRAVIN_TESTS_NTV2_FIXTURE_H
#define DRAVIN_TESTS_NTV2_FIXTURE_H

#include <functional>
#include <string>
#include <vector>

namespace ntv2_fixture {

// A subgrid as the file holds it: arc-seconds, longitudes positive west;
// nodes from the south-east corner, west along a row, rows to the north.
struct Subgrid {
    std::string name, parent;  // parent "NONE" for a top-level subgrid
    double south, north, east, west, latInc, lonInc;
    std::vector<float> latShift, lonShiftWest;  // in the file's node order
};

std::string encode(const std::vector<Subgrid> &subgrids, bool bigEndian);

// Nodes of a subgrid with given edges (degrees, positive east), each
// shift from a function of (lon, lat) in arc-seconds, positive east.
Subgrid subgridFrom(const std::string &name, const std::string &parent, double westDeg, double southDeg,
                    double stepLonDeg, double stepLatDeg, int columns, int rows,
                    const std::function<double(double, double)> &latShift,
                    const std::function<double(double, double)> &lonShiftEast);

// The two-level fixture: a coarse parent (10..14 E, 50..53 N, 0.5
// degrees) and a finer child (11..12.5 E, 51..52 N, 0.125 degrees) whose
// shifts are the parent's surface plus a bump that vanishes on its edges.
std::vector<Subgrid> nestedFixture();

// Nested subgrids that one lattice can't hold: the same parent with a
// child off it at its edges, a grandchild off the child, and a sibling
// that shares the child's east edge in part.
std::vector<Subgrid> disagreeingFixture();

// A parent across the antimeridian (170 E to 170 W) and a child on it
// (178 E to 178 W) off it at its edges.
std::vector<Subgrid> datelineFixture();

// A national grid of nested subgrids, 1.5 million nodes (24 MB of NTv2):
// a coarse parent, 48 city children off it at their edges, grandchildren.
std::vector<Subgrid> nationalFixture();

}  // namespace ntv2_fixture

#endif
