// NTv2: 16-byte records, each an 8-character name and an 8-byte value.  An
// overview header of 11 records, then per subgrid a header of 11 records
// and its nodes, 16 bytes each (latitude shift, longitude shift positive
// west, two accuracies, float32 arc-seconds), from the south-east corner,
// running west along each row, rows running north.  The byte order is the
// writer's: the value of the first record (11) tells it.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "source_readers.h"

namespace dravin::import {
namespace {

// The same 16 bytes measure a header record and a node, so one constant steps through both. In a
// header record the value starts 8 bytes in, hence the many "+ 8" offsets below.
constexpr std::size_t kRecord = 16;
constexpr int kHeaderRecords = 11;
constexpr double kSecondsPerDegree = 3600.0;

// Reads values at byte offsets in the file's own byte order, whatever the host's. It checks no
// bounds and keeps only a pointer: the caller must have compared the offset with the size first,
// and the bytes must outlive it.
class Fields {
public:
    Fields(const unsigned char *bytes, bool bigEndian) : p_(bytes), big_(bigEndian) {}

    std::uint32_t u32(std::size_t at) const
    {
        const unsigned char *b = p_ + at;
        return big_ ? (std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3])
                    : (std::uint32_t{b[3]} << 24 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[1]} << 8 | b[0]);
    }
    std::int32_t i32(std::size_t at) const { return static_cast<std::int32_t>(u32(at)); }
    float f32(std::size_t at) const
    {
        const std::uint32_t bits = u32(at);
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    double f64(std::size_t at) const
    {
        // The halves swap places with the byte order: big-endian puts the high word first,
        // little-endian the low one. u32 has already ordered the bytes within each half.
        const std::uint64_t lo = u32(at + (big_ ? 4 : 0)), hi = u32(at + (big_ ? 0 : 4));
        const std::uint64_t bits = hi << 32 | lo;
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    // The 8-character name of the record at, blanks and zeros at its end cut.
    std::string text(std::size_t at) const
    {
        std::size_t n = 8;
        while (n > 0 && (p_[at + n - 1] == ' ' || p_[at + n - 1] == '\0'))
            --n;
        return std::string(reinterpret_cast<const char *>(p_ + at), n);
    }
    // The match is exact once the padding is cut, so case and leading blanks count.
    bool named(std::size_t at, const char *name) const { return text(at) == name; }

private:
    const unsigned char *p_;
    bool big_;
};

// The count of nodes along an axis from its two edges and spacing, as PROJ
// rounds it.
bool nodeCount(double low, double high, double step, std::int32_t *count)
{
    // A NaN or infinite edge, a zero or negative step and reversed or equal edges all stop here,
    // before the division.
    if (!(std::isfinite(low) && std::isfinite(high) && std::isfinite(step) && step > 0 && high > low))
        return false;
    const double n = (high - low) / step;
    // The bound keeps the cast to int32 in range and also refuses a quotient that overflowed to
    // infinity. The tolerance is relative above one step. Edges 0 and 3600 with step 300 give n =
    // 12, so 13 nodes; step 700 gives 5.14, which is refused.
    if (!(n < 1e8) || std::fabs(n - std::nearbyint(n)) > 1e-6 * (n > 1 ? n : 1))
        return false;  // the edges are not whole steps apart
    *count = static_cast<std::int32_t>(std::nearbyint(n)) + 1;
    return true;
}

}  // namespace

// Every count is checked against the bytes left and the limits before memory is sized from it. The
// grid is built in a local and moved to out at the end, so a failure leaves out untouched.
Outcome readNtv2(const unsigned char *bytes, std::size_t size, SourceGrid *out, const ReadLimits &limits)
{
    const std::size_t headerBytes = kHeaderRecords * kRecord;
    if (size < headerBytes)
        return Outcome(Status::damaged, "NTv2: file ends inside the overview header");
    // The test looks at the first four bytes of the value: 11, 0, 0, 0 is little-endian and 0, 0,
    // 0, 11 big-endian. Both can't hold at once, so big alone settles the order from here on.
    const bool little = bytes[8] == kHeaderRecords && bytes[9] == 0 && bytes[10] == 0 && bytes[11] == 0;
    const bool big = bytes[11] == kHeaderRecords && bytes[8] == 0 && bytes[9] == 0 && bytes[10] == 0;
    if (!little && !big)
        return Outcome(Status::damaged, "NTv2: NUM_OREC is not 11 in either byte order");
    const Fields f(bytes, big);
    static const char *const kOverview[kHeaderRecords] = {"NUM_OREC", "NUM_SREC", "NUM_FILE", "GS_TYPE",
                                                          "VERSION", "SYSTEM_F", "SYSTEM_T", "MAJOR_F",
                                                          "MINOR_F", "MAJOR_T", "MINOR_T"};
    // Some published files (CHENYX06a in proj-data) name the systems
    // DATUM_F and DATUM_T; PROJ and GDAL read the fields by place.
    static const char *const kOverviewVariant[kHeaderRecords] = {nullptr,   nullptr,   nullptr, nullptr,
                                                                 nullptr,   "DATUM_F", "DATUM_T"};
    for (int i = 0; i < kHeaderRecords; ++i)
        if (!f.named(i * kRecord, kOverview[i]) &&
            !(kOverviewVariant[i] != nullptr && f.named(i * kRecord, kOverviewVariant[i])))
            return Outcome(
                Status::damaged,
                std::string("NTv2: overview record ") + std::to_string(i + 1) + " is not " + kOverview[i] +
                    (kOverviewVariant[i] != nullptr ? std::string(" or ") + kOverviewVariant[i] : std::string()));
    if (f.i32(kRecord + 8) != kHeaderRecords)
        return Outcome(Status::damaged, "NTv2: NUM_SREC is not 11");
    // The divisions by 3600 and unitDegrees below hold for arc-seconds only, so another unit is
    // refused.
    if (f.text(3 * kRecord + 8) != "SECONDS")
        return Outcome(Status::damaged, "NTv2: GS_TYPE is not SECONDS (" + f.text(3 * kRecord + 8) + ")");
    const std::int32_t subgrids = f.i32(2 * kRecord + 8);
    // Each subgrid takes a header and at least four nodes.
    const std::size_t leastPerSubgrid = headerBytes + 4 * kRecord;
    // The least is 176 + 64 = 240 bytes, so a file of 1000 bytes can hold (1000 - 176) / 240 = 3
    // subgrids at most. Testing for less than 1 first keeps a negative count from turning huge in
    // the cast.
    if (subgrids < 1 || static_cast<std::size_t>(subgrids) > (size - headerBytes) / leastPerSubgrid)
        return Outcome(Status::damaged, "NTv2: NUM_FILE " + std::to_string(subgrids) + " impossible for a file of " +
                                            std::to_string(size) + " bytes");
    if (subgrids > limits.maxSubgrids)
        return Outcome(Status::tooLarge, "NTv2: NUM_FILE " + std::to_string(subgrids) + " is more subgrids than the limit of " +
                                             std::to_string(limits.maxSubgrids));

    SourceGrid grid;
    grid.sourceName = f.text(5 * kRecord + 8);
    grid.targetName = f.text(6 * kRecord + 8);
    // Parallel to grid.subgrids: entry k is the parent name of subgrid k, resolved once all
    // subgrids are read.
    std::vector<std::string> parents;
    // Summed over the subgrids, so the node limit applies to the whole file and not to each
    // subgrid.
    std::int64_t nodesSoFar = 0;
    // Never passes size, since each advance is checked first; the unsigned size - at therefore
    // can't wrap.
    std::size_t at = headerBytes;
    for (std::int32_t k = 0; k < subgrids; ++k) {
        const std::string which = "NTv2 subgrid " + std::to_string(k + 1) + ": ";
        if (size - at < headerBytes)
            return Outcome(Status::damaged, which + "file ends inside its header");
        static const char *const kSub[kHeaderRecords] = {"SUB_NAME", "PARENT", "CREATED", "UPDATED",
                                                         "S_LAT", "N_LAT", "E_LONG", "W_LONG",
                                                         "LAT_INC", "LONG_INC", "GS_COUNT"};
        for (int i = 0; i < kHeaderRecords; ++i)
            if (!f.named(at + i * kRecord, kSub[i]))
                return Outcome(Status::damaged, which + "record " + std::to_string(i + 1) + " is not " + kSub[i]);
        Subgrid s;
        s.name = f.text(at + 8);
        parents.push_back(f.text(at + kRecord + 8));
        // Arc-seconds, longitudes positive west: W_LONG is the larger.
        const double south = f.f64(at + 4 * kRecord + 8), north = f.f64(at + 5 * kRecord + 8);
        const double eastW = f.f64(at + 6 * kRecord + 8), westW = f.f64(at + 7 * kRecord + 8);
        const double latInc = f.f64(at + 8 * kRecord + 8), lonInc = f.f64(at + 9 * kRecord + 8);
        const std::int32_t count = f.i32(at + 10 * kRecord + 8);
        if (!nodeCount(south, north, latInc, &s.rows))
            return Outcome(Status::damaged, which + "latitude extent or spacing unusable (S_LAT, N_LAT, LAT_INC)");
        if (!nodeCount(eastW, westW, lonInc, &s.columns))
            return Outcome(Status::damaged, which + "longitude extent or spacing unusable (E_LONG, W_LONG, LONG_INC)");
        if (s.rows < 2 || s.columns < 2)
            return Outcome(Status::damaged, which + "fewer than two nodes along an axis");
        // Each axis may reach about 1e8 nodes, so the product needs 64 bits.
        const std::int64_t nodes = std::int64_t{s.rows} * s.columns;
        if (count != nodes)
            return Outcome(Status::damaged, which + "GS_COUNT " + std::to_string(count) + " is not rows x columns (" +
                                                std::to_string(nodes) + ")");
        at += headerBytes;
        // Dividing the bytes left avoids a product that could overflow, and stands before the
        // resize so that a false count can't allocate more than the file backs.
        if (static_cast<std::uint64_t>(nodes) > (size - at) / kRecord)
            return Outcome(Status::damaged, which + "file ends inside its nodes");
        nodesSoFar += nodes;
        if (nodesSoFar > limits.maxNodes)
            return Outcome(Status::tooLarge, which + "more nodes than the limit of " + std::to_string(limits.maxNodes));

        // Longitudes turn positive east here: a W_LONG of 504000 becomes a west edge of -140
        // degrees.
        s.west = -westW / kSecondsPerDegree;
        s.south = south / kSecondsPerDegree;
        s.lonStep = lonInc / kSecondsPerDegree;
        s.latStep = latInc / kSecondsPerDegree;
        s.parent = -1;
        // The shifts stay in arc-seconds as read; this factor takes them to degrees.
        s.unitDegrees = 1.0 / kSecondsPerDegree;
        s.latShift.resize(static_cast<std::size_t>(nodes));
        s.lonShift.resize(static_cast<std::size_t>(nodes));
        for (std::int32_t row = 0; row < s.rows; ++row)
            for (std::int32_t k2 = 0; k2 < s.columns; ++k2) {
                // Rows in the file run west but are stored from the west, so each is reversed.
                // With 3 columns, row 1 fills indices 5, 4, 3.
                const std::size_t i = static_cast<std::size_t>(row) * s.columns + (s.columns - 1 - k2);
                // The two accuracies, at offsets 8 and 12, are passed over.
                const float lat = f.f32(at), lonWest = f.f32(at + 4);
                if (!std::isfinite(lat) || !std::isfinite(lonWest))
                    return Outcome(Status::damaged, which + "a shift is not finite");
                s.latShift[i] = lat;
                // Negated to positive east, in line with the edges.
                s.lonShift[i] = -lonWest;
                at += kRecord;
            }
        grid.subgrids.push_back(std::move(s));
    }

    // Parents by name; PROJ takes NONE (any case) for a top-level subgrid.
    for (std::size_t k = 0; k < grid.subgrids.size(); ++k) {
        // The upper-case copy serves the NONE test alone; parent names are matched as written.
        std::string p = parents[k];
        for (char &c : p)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        if (p == "NONE")
            continue;
        // Searching only earlier subgrids rules out a subgrid being its own parent, and cycles
        // with it. Where earlier subgrids share the name, the last of them is taken.
        for (std::size_t j = 0; j < k; ++j)
            if (grid.subgrids[j].name == parents[k])
                grid.subgrids[k].parent = static_cast<int>(j);
        if (grid.subgrids[k].parent < 0)
            return Outcome(Status::damaged, "NTv2 subgrid " + std::to_string(k + 1) + ": parent " + parents[k] +
                                                " is not an earlier subgrid");
    }
    *out = std::move(grid);
    // Bytes after the last subgrid's nodes are not examined, so a closing record is neither
    // required nor refused.
    return Outcome();
}

}  // namespace dravin::import
