// A grid set's figures for dravin info: its members as the directory
// lists them, the systems its first member names, and the load's verdict
// through the set's own checks.
#include <cstring>

#include "grid_facade.h"
#include "grid_set.h"
#include "grid_set_format.h"
#include "system_facts.h"

namespace dravin::facade {

GridSetFacts inspectGridSet(const std::vector<unsigned char> &bytes)
{
    GridSetFacts f;
    if (bytes.size() < sizeof kSetMark || !hasSetMark(bytes.data()))
        return f;
    f.isSet = true;
    std::int32_t count = 0;
    if (bytes.size() >= static_cast<std::size_t>(kSetHeaderSize) &&
        decodeSetHeader(bytes.data(), &count) == DRAVIN_LOAD_OK) {
        for (std::int32_t k = 0; k < count; ++k) {
            const std::size_t at = static_cast<std::size_t>(kSetHeaderSize) + static_cast<std::size_t>(k) * kSetEntrySize;
            if (at + kSetEntrySize > bytes.size())
                break;
            const SetEntry e = decodeSetEntry(bytes.data() + at);
            SetMemberFacts m;
            m.name = e.name;
            m.parent = e.parent;
            m.west = e.west;
            m.south = e.south;
            m.east = e.east;
            m.north = e.north;
            m.lonStep = e.lonStep;
            m.latStep = e.latStep;
            // The member's record count, from its own header where it lies
            // in the file.
            if (e.offset >= 0 && e.offset <= static_cast<std::int64_t>(bytes.size()) - kHeaderSize) {
                m.records = decodeHeader(bytes.data() + e.offset).recordCount;
                if (GridTag tag; k == 0 && decodeSetSystems(bytes.data() + e.offset, &tag)) {
                    f.named = true;
                    f.systems = systemFacts(tag);
                }
            }
            f.members.push_back(m);
        }
    }
    OffsetGrid grid{};
    GridSet set{};
    bool isSet = false;
    const LoadResult r = loadGridOrSetFromMemory(bytes.data(), bytes.size(), &grid, nullptr, &set, &isSet);
    f.failure.code = r.failure;
    f.failure.record = r.record;
    releaseGrid(&grid);
    releaseGridSet(&set);
    return f;
}

}  // namespace dravin::facade
