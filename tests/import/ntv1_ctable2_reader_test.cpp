// The NTv1 and CTable2 readers on files made in code: each node's shift in
// degrees, positive east, wherever the file keeps it; and a table of
// damaged headers, each refused with its reason before anything is
// allocated from it.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "grid_import.h"

namespace {

namespace imp = dravin::import;

constexpr double kPi = 3.14159265358979323846;

// A small lattice: its nodes' shifts in arc-seconds, distinct at every node.
struct Lattice {
    // The corners and steps are exact binary fractions, so the edges come out exact: 4 steps of
    // 0.25 reach -79.5 in the east and 3 steps of 0.125 reach 44.625 in the north. Change them to
    // such fractions too, or the extents may stop being whole steps.
    double west = -80.5, south = 44.25, lonStep = 0.25, latStep = 0.125;
    int columns = 5, rows = 4;
    // Latitude shifts repeat, as 1.5 at column 0, row 0 and again at column 2, row 1.
    double latSeconds(int c, int r) const { return 1.5 + 0.25 * c - 0.5 * r; }
    // These do not repeat: a row adds 0.75 while the five columns span 0.5. So a swapped or
    // mirrored node shows up in the longitude even where the latitudes agree.
    double lonSecondsEast(int c, int r) const { return -3.0 + 0.125 * c + 0.75 * r; }
};

// Overwrites in place, so the string must already reach at + bytes. Shifting makes the result
// independent of the host's byte order: 12 in 4 bytes is 00 00 00 0c.
void putBig(std::string *s, std::size_t at, std::uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        (*s)[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * (bytes - 1 - i)));
}

void putLittle(std::string *s, std::size_t at, std::uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        (*s)[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}

// The bits are copied by memcpy because reading a double through an integer pointer is undefined.
// The argument's type picks the overload, so a value meant for a 4-byte field must be cast to
// float first; a double's low four bytes would be a different number.
std::uint64_t bitsOf(double v)
{
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

std::uint32_t bitsOf(float v)
{
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Twelve 16-byte header records, a name and a value of 8 bytes each, then 16 bytes a node. The
// default lattice gives 192 + 20 * 16 = 512 bytes, and the damage table below relies on these
// offsets.
std::string ntv1(const Lattice &l)
{
    std::string s(192 + 16 * static_cast<std::size_t>(l.columns * l.rows), '\0');
    const char *names[12] = {"HEADER  ", "S LAT   ", "N LAT   ", "E LONG  ", "W LONG  ", "N GRID  ",
                             "W GRID  ", "TYPE    ", "FROM    ", "TO      ", "VERSION ", "END     "};
    for (int i = 0; i < 12; ++i)
        std::memcpy(&s[16 * static_cast<std::size_t>(i)], names[i], 8);
    putBig(&s, 8, 12, 4);
    // In the order of records 1 to 6. Longitudes are positive west, so the east edge is the
    // smaller number, 79.5 against 80.5. The extents are in degrees, while the node shifts below
    // are in arc-seconds.
    const double values[6] = {l.south, l.south + (l.rows - 1) * l.latStep, -(l.west + (l.columns - 1) * l.lonStep),
                              -l.west, l.latStep, l.lonStep};
    for (int i = 0; i < 6; ++i)
        putBig(&s, 16 * static_cast<std::size_t>(i + 1) + 8, bitsOf(values[i]), 8);
    std::memcpy(&s[7 * 16 + 8], "SECONDS ", 8);
    std::memcpy(&s[8 * 16 + 8], "NAD27   ", 8);
    std::memcpy(&s[9 * 16 + 8], "NAD83   ", 8);
    std::size_t at = 192;
    for (int r = 0; r < l.rows; ++r)
        for (int c = l.columns - 1; c >= 0; --c, at += 16) {  // east to west
            putBig(&s, at, bitsOf(l.latSeconds(c, r)), 8);
            putBig(&s, at + 8, bitsOf(-l.lonSecondsEast(c, r)), 8);
        }
    return s;
}

// A 160-byte header, then two float32 a node, longitude before latitude; the default lattice gives
// 160 + 20 * 8 = 320 bytes. Angles are in radians throughout, and bytes the code does not set stay
// zero, which also ends the name at offset 16.
std::string ctable2(const Lattice &l)
{
    std::string s(160 + 8 * static_cast<std::size_t>(l.columns * l.rows), '\0');
    std::memcpy(&s[0], "CTABLE V2.0     ", 16);
    std::memcpy(&s[16], "conus test", 10);
    const double k = kPi / 180;
    const double values[4] = {l.west * k, l.south * k, l.lonStep * k, l.latStep * k};
    for (int i = 0; i < 4; ++i)
        putLittle(&s, 96 + 8 * static_cast<std::size_t>(i), bitsOf(values[i]), 8);
    putLittle(&s, 128, static_cast<std::uint32_t>(l.columns), 4);
    putLittle(&s, 132, static_cast<std::uint32_t>(l.rows), 4);
    std::size_t at = 160;
    for (int r = 0; r < l.rows; ++r)
        for (int c = 0; c < l.columns; ++c, at += 8) {  // west to east
            // Positive west in the file, so the sign turns: 3 arc-seconds west, -3.0 in the
            // lattice, is stored as about +1.454e-5 radians.
            putLittle(&s, at, bitsOf(static_cast<float>(-l.lonSecondsEast(c, r) * k / 3600)), 4);
            putLittle(&s, at + 4, bitsOf(static_cast<float>(l.latSeconds(c, r) * k / 3600)), 4);
        }
    return s;
}

imp::Outcome read(const std::string &bytes, imp::SourceGrid *g, const imp::ReadLimits &limits = imp::ReadLimits())
{
    return imp::readSource(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), g, limits);
}

// The name doubles as the expected SourceGrid format and as the trace label, so it must match the
// reader's spelling.
struct Format {
    const char *name;
    std::string (*encode)(const Lattice &);
};
const Format kFormats[] = {{"NTv1", ntv1}, {"CTable2", ctable2}};

TEST(Ntv1AndCtable2Readers, give_every_node_its_shift_positive_east_in_degrees)
{
    const Lattice l;
    for (const Format &f : kFormats) {
        SCOPED_TRACE(f.name);
        imp::SourceGrid g;
        const imp::Outcome o = read(f.encode(l), &g);
        ASSERT_TRUE(o.ok()) << o.text;
        EXPECT_EQ(g.format, f.name);
        ASSERT_EQ(g.subgrids.size(), 1u);
        const imp::Subgrid &s = g.subgrids[0];
        EXPECT_EQ(s.columns, l.columns);
        EXPECT_EQ(s.rows, l.rows);
        // CTable2's corner went to radians and back, so it may differ from the lattice in the last
        // bits; the tolerance allows for that.
        EXPECT_NEAR(s.west, l.west, 1e-12);
        EXPECT_NEAR(s.south, l.south, 1e-12);
        EXPECT_NEAR(s.east(), l.west + (l.columns - 1) * l.lonStep, 1e-12);
        EXPECT_NEAR(s.north(), l.south + (l.rows - 1) * l.latStep, 1e-12);
        for (int r = 0; r < l.rows; ++r)
            for (int c = 0; c < l.columns; ++c) {
                double dLon, dLat;
                ASSERT_TRUE(imp::sourceShift(g, l.west + c * l.lonStep, l.south + r * l.latStep, &dLon, &dLat));
                // float32 radians, as PROJ holds them: 1e-7 of the shift.
                const double lon = l.lonSecondsEast(c, r) / 3600, lat = l.latSeconds(c, r) / 3600;
                EXPECT_NEAR(dLon, lon, 1e-7 * std::fabs(lon)) << c << " " << r;
                // The tolerance scales with the shift, so where the shift is 0, as at column 0,
                // row 3 (1.5 - 0.5 * 3), the reader must give exactly 0.
                EXPECT_NEAR(dLat, lat, 1e-7 * std::fabs(lat)) << c << " " << r;
            }
    }
    imp::SourceGrid g;
    ASSERT_TRUE(read(ntv1(l), &g).ok());
    // The file holds both names padded with blanks to 8 bytes; the reader has to trim them.
    EXPECT_EQ(g.sourceName, "NAD27");
    EXPECT_EQ(g.targetName, "NAD83");
    // Reads into the grid that still holds the NTv1 result, so the name below is found at index 0
    // only if a read replaces earlier subgrids.
    ASSERT_TRUE(read(ctable2(l), &g).ok());
    EXPECT_EQ(g.subgrids[0].name, "conus test");
}

// Each damage to a good file, and the reason it is refused for.
struct Damage {
    const char *what;
    void (*apply)(std::string *);
    const char *reason;
};

void nanAt(std::string *s, std::size_t at, bool big)
{
    (big ? putBig : putLittle)(s, at, bitsOf(std::nan("")), 8);
}

// Record i has its value at 16 * i + 8, so 40 is N LAT and 104 is W GRID. One byte short leaves
// 319 bytes of nodes, 19 whole ones. N LAT 44.7 is 3.6 steps from 44.25. Node 7 in file order is
// row 1, third from the east, hence column 2; node 0 is column 4.
const Damage kNtv1Damage[] = {
    {"cut inside the header", [](std::string *s) { s->resize(150); }, "ends inside its header"},
    {"record count", [](std::string *s) { putBig(s, 8, 11, 4); }, "record count is 11, not 12"},
    {"cut inside the nodes", [](std::string *s) { s->resize(s->size() - 1); }, "more than the file holds (19)"},
    {"N LAT not whole steps from S LAT", [](std::string *s) { putBig(s, 40, bitsOf(44.7), 8); },
     "latitude extent or spacing unusable"},
    {"W GRID not a number", [](std::string *s) { nanAt(s, 104, true); }, "longitude extent or spacing unusable"},
    {"east beyond west", [](std::string *s) { putBig(s, 56, bitsOf(90.0), 8); }, "longitude extent"},
    {"a billion rows", [](std::string *s) { putBig(s, 40, bitsOf(44.25 + 0.125 * 1e9), 8); },
     "latitude extent or spacing unusable"},
    {"a million rows", [](std::string *s) { putBig(s, 40, bitsOf(44.25 + 0.125 * 1e6), 8); },
     "more than the file holds"},
    {"off the Earth", [](std::string *s) {
         // Both edges move, still 3 steps of 0.125 apart, so the row count holds and the latitude
         // range alone is at fault.
         putBig(s, 24, bitsOf(100.0), 8);
         putBig(s, 40, bitsOf(100.375), 8);
     }, "latitude"},
    {"a shift not a number", [](std::string *s) { nanAt(s, 192 + 16 * 7 + 8, true); }, "row 1, column 2"},
    {"a shift beyond any shift", [](std::string *s) { putBig(s, 192, bitsOf(1e300), 8); }, "row 0, column 4"},
};

// The corner and steps are doubles at 96, 104, 112 and 120, the counts at 128 and 132. 0xffffff00
// is -256 as a signed count, and 7 radians is about 401 degrees. Rows run west to east here, so
// node 7 is column 2 of row 1 directly.
const Damage kCtable2Damage[] = {
    {"cut inside the header", [](std::string *s) { s->resize(120); }, "ends inside its header"},
    {"cut inside the nodes", [](std::string *s) { s->resize(s->size() - 1); }, "more than the file holds (19)"},
    {"no columns", [](std::string *s) { putLittle(s, 128, 0, 4); }, "fewer than two nodes"},
    {"negative rows", [](std::string *s) { putLittle(s, 132, 0xffffff00u, 4); }, "fewer than two nodes"},
    {"2^31 - 1 squared nodes", [](std::string *s) {
         // The product is about 4.6e18, which fits 64 bits, but 8 bytes for each node would
         // overflow them.
         putLittle(s, 128, 0x7fffffffu, 4);
         putLittle(s, 132, 0x7fffffffu, 4);
     }, "more than the file holds"},
    {"spacing not a number", [](std::string *s) { nanAt(s, 112, false); }, "origin or spacing unusable"},
    {"negative spacing", [](std::string *s) { putLittle(s, 120, bitsOf(-0.001), 8); }, "origin or spacing unusable"},
    {"off the Earth", [](std::string *s) { putLittle(s, 96, bitsOf(7.0), 8); }, "longitude"},
    {"a shift not a number", [](std::string *s) { putLittle(s, 160 + 8 * 7 + 4, bitsOf(std::nanf("")), 4); },
     "row 1, column 2"},
};

TEST(Ntv1AndCtable2Readers, refuse_damaged_files_with_their_reason)
{
    const Lattice l;
    const struct {
        const char *format;
        std::string good;
        const Damage *begin, *end;
    } sets[] = {{"NTv1", ntv1(l), std::begin(kNtv1Damage), std::end(kNtv1Damage)},
                {"CTable2", ctable2(l), std::begin(kCtable2Damage), std::end(kCtable2Damage)}};
    for (const auto &set : sets)
        for (const Damage *d = set.begin; d != set.end; ++d) {
            SCOPED_TRACE(std::string(set.format) + ": " + d->what);
            // Damage goes into a copy, so one case cannot leak into the next.
            std::string bytes = set.good;
            d->apply(&bytes);
            imp::SourceGrid g;
            const imp::Outcome o = read(bytes, &g);
            EXPECT_FALSE(o.ok());
            EXPECT_TRUE(g.subgrids.empty());
            // A match at position 0 means the text starts with the format's name; the reason may
            // stand anywhere after it.
            EXPECT_EQ(o.text.rfind(set.format, 0), 0u) << o.text;
            EXPECT_NE(o.text.find(d->reason), std::string::npos) << o.text;
        }
}

TEST(Ntv1AndCtable2Readers, hold_nodes_the_file_has_to_the_node_limit)
{
    imp::ReadLimits limits;
    // One below the lattice's 20 nodes. The file does hold them, so the status must say too large
    // rather than damaged.
    limits.maxNodes = 19;
    for (const Format &f : kFormats) {
        SCOPED_TRACE(f.name);
        imp::SourceGrid g;
        const imp::Outcome o = read(f.encode(Lattice()), &g, limits);
        EXPECT_EQ(o.status, imp::Status::tooLarge);
        EXPECT_NE(o.text.find("more nodes than the limit of 19"), std::string::npos) << o.text;
    }
}

}  // namespace
