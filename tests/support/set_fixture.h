// Grid sets made in code for the tests and the fuzz seeds: members with
// constant offsets over a lattice of their own, each grid in its cells,
// behind a directory.
#ifndef DRAVIN_TESTS_SET_FIXTURE_H
#define DRAVIN_TESTS_SET_FIXTURE_H

#include <cstdint>
#include <string>
#include <vector>

#include "grid_fixture.h"
#include "grid_set_format.h"

namespace set_fixture {

struct Member {
    fixture::Grid grid;
    dravin::SetEntry entry;
};

// Constant offsets (degrees) over a lattice of the given spacing from
// (west, south) to (east, north), its grid's first node at (-1, -1), the
// holds PROJ's hundred-thousandth of the two spacings.  Varied, a smooth
// field of about a hundredth of a spacing is added, so that every cell
// interpolates differently.
Member member(const char *name, std::int32_t parent, double west, double south, double east, double north,
              double step, double dx, double dy, bool varied = false);

// The set file: the directory's offsets and lengths filled in.
std::string encodeSet(std::vector<Member> members);

// The set's bytes with its systems written into its first member (first:
// that member's entry), as an import names them.
std::string nameSystems(std::string set, const dravin::SetEntry &first, const dravin::GridTag &systems);

// DHDN90 (EPSG:4314) as GPS, ETRS89 (EPSG:4258) as Mas.
dravin::GridTag germanSystems();

// A parent over 0..4 E, 0..4 N; two children inside it, the first with a
// grandchild, the second overlapping the first; and a top-level member
// across the antimeridian, 179 E to 181 E.  Member k shifts by
// (0.01 + 0.02 k, 0.02 + 0.02 k) degrees.
std::vector<Member> nestedMembers();

}  // namespace set_fixture

#endif
