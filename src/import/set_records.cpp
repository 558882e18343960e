// A grid set's bytes, made as they are read: the header and directory,
// then member after member its header and its rows.  A member's samples
// are its subgrid's nodes at whole cells, each with the node's shift in
// spacings; the extra row and the record after it repeat the last row's
// and the first node's of the row before, which a lookup weighs by zero.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "grid_format.h"
#include "grid_import.h"
#include "grid_set_format.h"
#include "surface.h"

namespace dravin::import {

SetRecords::SetRecords(const SourceGrid &g, const ImportOptions &o, const SetPlan &p)
    : grid_(g), options_(o), plan_(p)
{
    const std::int32_t n = static_cast<std::int32_t>(p.members.size());
    pending_.resize(static_cast<std::size_t>(setMembersStart(n)));
    encodeSetHeader(n, pending_.data());
    std::int64_t at = setMembersStart(n);
    for (std::int32_t k = 0; k < n; ++k) {
        const Subgrid &s = g.subgrids[static_cast<std::size_t>(k)];
        SetEntry e{};
        e.parent = s.parent;
        e.offset = at;
        e.length = kHeaderSize + p.members[k].recordCount * kRecordSize;
        e.west = s.west;
        e.south = s.south;
        e.east = s.east();
        e.north = s.north();
        holdingTolerance(s, &e.lonHold, &e.latHold);
        e.lonStep = s.lonStep;
        e.latStep = s.latStep;
        std::snprintf(e.name, sizeof e.name, "%s", s.name.c_str());
        encodeSetEntry(e, pending_.data() + kSetHeaderSize + static_cast<std::size_t>(k) * kSetEntrySize);
        if (k == 0)
            first_ = e;
        at += e.length;
    }
}

void SetRecords::makeNext()
{
    const SetMemberPlan &m = plan_.members[member_];
    const Subgrid &s = grid_.subgrids[member_];
    pendingAt_ = 0;
    if (row_ < 0) {
        pending_.resize(kHeaderSize);
        encodeGridHeader(GridHeader{1, m.recordCount, m.xMin, m.xMin + m.columns, m.yMin, m.yMin + m.rows},
                         pending_.data());
        if (member_ == 0) {
            GridTag systems{};
            nameSystems(grid_, options_.gps, &systems);
            encodeSetSystems(systems, first_, pending_.data());
        }
        row_ = 0;
        return;
    }
    // Rows 0 .. rows - 1 are the nodes', row rows the extra one, and one
    // record after it.
    const std::int64_t row = row_++;
    const std::int32_t columns = row <= m.rows ? m.columns : 1;
    const std::int32_t r = static_cast<std::int32_t>(std::min<std::int64_t>(row, m.rows - 1));
    pending_.resize(static_cast<std::size_t>(columns) * kRecordSize);
    unsigned char *out = pending_.data();
    const double y = m.yMin + static_cast<double>(row);
    for (std::int32_t c = 0; c < columns; ++c) {
        const std::size_t i = static_cast<std::size_t>(r) * s.columns + static_cast<std::size_t>(c);
        const double x = m.xMin + static_cast<double>(c);
        const double du = s.lonShift[i] * s.unitDegrees / s.lonStep, dv = s.latShift[i] * s.unitDegrees / s.latStep;
        encodeGridRecord(static_cast<float>(x), static_cast<float>(y), x + du, y + dv, out);
        out += kRecordSize;
    }
    if (row > m.rows) {
        ++member_;
        row_ = -1;
    }
}

std::size_t SetRecords::read(unsigned char *out, std::size_t n)
{
    std::size_t done = 0;
    while (done < n) {
        if (pendingAt_ == pending_.size()) {
            if (member_ >= plan_.members.size())
                break;
            makeNext();
        }
        const std::size_t take = std::min(n - done, pending_.size() - pendingAt_);
        std::memcpy(out + done, pending_.data() + pendingAt_, take);
        pendingAt_ += take;
        done += take;
    }
    return done;
}

}  // namespace dravin::import
