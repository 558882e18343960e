// When an import writes a grid set rather than one lattice, and each
// member's lattice: the subgrid's own nodes, in its own cells.
#include <cmath>
#include <cstdio>
#include <string>

#include "grid_format.h"
#include "grid_import.h"
#include "grid_set_format.h"
#include "surface.h"

namespace dravin::import {
namespace {

// A child's edge node and its parent's surface there may differ by the
// float32 rounding of the shifts they store (a few 1e-11 degrees); beyond
// this they disagree.
constexpr double kEdgeAgreement = 1e-9;  // degrees

}  // namespace

std::string childDisagreement(const SourceGrid &g)
{
    for (const Subgrid &s : g.subgrids) {
        if (s.parent < 0)
            continue;
        const Subgrid &parent = g.subgrids[static_cast<std::size_t>(s.parent)];
        for (std::int32_t r = 0; r < s.rows; ++r)
            for (std::int32_t c = 0; c < s.columns; ++c) {
                if (r != 0 && r != s.rows - 1 && c != 0 && c != s.columns - 1)
                    continue;
                const double lon = s.west + c * s.lonStep, lat = s.south + r * s.latStep;
                double px, py;
                subgridShift(parent, lon, lat, &px, &py);
                const std::size_t i = static_cast<std::size_t>(r) * s.columns + c;
                const double dx = s.lonShift[i] * s.unitDegrees - px, dy = s.latShift[i] * s.unitDegrees - py;
                if (std::fabs(dx) > kEdgeAgreement || std::fabs(dy) > kEdgeAgreement) {
                    char text[200];
                    std::snprintf(text, sizeof text,
                                  "subgrid %s differs from its parent %s by %.3g degrees at its edge node lon "
                                  "%.9g lat %.9g",
                                  s.name.c_str(), parent.name.c_str(), std::fmax(std::fabs(dx), std::fabs(dy)),
                                  lon, lat);
                    return text;
                }
            }
    }
    return "";
}

bool wantsSet(const SourceGrid &g, const ImportOptions &o, const Outcome &single)
{
    if (g.subgrids.size() < 2 || o.subdivisions != 0 || o.gps != GpsSide::source)
        return false;
    // A limit the caller set is the caller's lattice's: refused as before,
    // with the largest S that fits offered.
    if (single.status == Status::tooLarge)
        return o.maxRecords == 0;
    return single.ok() && !childDisagreement(g).empty();
}

Outcome planSet(const SourceGrid &g, const ImportOptions &o, SetPlan *plan)
{
    if (g.subgrids.size() > static_cast<std::size_t>(kMostSetMembers))
        return Outcome(Status::tooLarge, "more subgrids than a grid set holds (" + std::to_string(kMostSetMembers) +
                                             ")");
    plan->members.clear();
    plan->records = 0;
    plan->bytes = setMembersStart(static_cast<std::int32_t>(g.subgrids.size()));
    for (const Subgrid &s : g.subgrids) {
        if (s.columns < 2 || s.rows < 2)
            return Outcome(Status::damaged, "subgrid " + s.name + " has fewer than two nodes on an axis");
        // The lookup's 32-bit indices reach one row past the last.
        if (std::int64_t{s.rows + 1} * s.columns + 1 > INT32_MAX)
            return Outcome(Status::tooLarge, "subgrid " + s.name + " is too large for a member's 32-bit indices");
        SetMemberPlan m;
        // Centred on zero, where float32 holds the positions exactly.
        m.xMin = -((s.columns - 1) / 2);
        m.yMin = -((s.rows - 1) / 2);
        m.columns = s.columns;
        m.rows = s.rows;
        m.recordCount = std::int64_t{s.rows + 1} * s.columns + 1;
        plan->members.push_back(m);
        plan->records += m.recordCount;
        plan->bytes += kHeaderSize + m.recordCount * kRecordSize;
    }
    if (plan->records > recordLimit(g, o))
        return Outcome(Status::tooLarge, "the grid set's " + std::to_string(plan->records) +
                                             " records pass the limit of " + std::to_string(recordLimit(g, o)));
    return Outcome();
}

}  // namespace dravin::import
