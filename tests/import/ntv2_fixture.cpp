/*
 * Builds NTv2 files in memory from formulas, so that tests know the shift at each node.
 * subgridFrom samples two functions of position over a lattice and turns degrees and positive-east
 * shifts into the file's arc-seconds and positive-west order; the fixture functions combine such
 * subgrids, parents before their children. encode then writes the list through Writer, which
 * appends to one string and sets the byte order. encode checks nothing, so edges, steps and node
 * counts agree only because subgridFrom derives them together.
 */
#include "ntv2_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace ntv2_fixture {
namespace {

// Appends to a string it does not own, which must outlive it. The named writers each add one
// 16-byte record, an 8-byte name and an 8-byte value, and readers find fields by that stride.
class Writer {
public:
    Writer(std::string *out, bool big) : out_(out), big_(big) {}
    // Reverses the n bytes as a whole for big-endian output, so pass one number at a time: an
    // array would come out with its elements in reverse order too.
    void raw(const void *p, int n)
    {
        const unsigned char *b = static_cast<const unsigned char *>(p);
        for (int i = 0; i < n; ++i)
            out_->push_back(static_cast<char>(big_ ? b[n - 1 - i] : b[i]));  // the host is little-endian
    }
    // Exactly 8 bytes: shorter text is padded with blanks and longer text is cut. Byte order does
    // not affect it.
    void text(const std::string &s)
    {
        for (std::size_t i = 0; i < 8; ++i)
            out_->push_back(i < s.size() ? s[i] : ' ');
    }
    void i32(const char *name, std::int32_t v)
    {
        text(name);
        raw(&v, 4);
        // Fills the 4-byte integer up to the 8-byte value field; without it the records after it
        // would shift.
        const std::int32_t pad = 0;
        raw(&pad, 4);
    }
    void word(const char *name, const std::string &v)
    {
        text(name);
        text(v);
    }
    void f64(const char *name, double v)
    {
        text(name);
        raw(&v, 8);
    }
    void f32(float v) { raw(&v, 4); }

private:
    std::string *out_;
    bool big_;
};

// Degrees go straight into sin and cos as if radians; that is enough for a smooth surface that
// varies from node to node. Values stay within 1.0 to 2.0 arc-seconds.
double parentLat(double lon, double lat)
{
    return 1.5 + 0.3 * std::sin(lon) + 0.2 * std::cos(2 * lat);
}

double parentLon(double lon, double lat)
{
    return -3.0 + 0.4 * std::cos(lon + lat);
}

}  // namespace

std::string encode(const std::vector<Subgrid> &subgrids, bool bigEndian)
{
    std::string out;
    Writer w(&out, bigEndian);
    // The two counts state how many records each header has, and the calls below write exactly 11
    // for the file and 11 for each subgrid. Adding or dropping one means changing its count and
    // the offsets used in the reader's tests.
    w.i32("NUM_OREC", 11);
    w.i32("NUM_SREC", 11);
    w.i32("NUM_FILE", static_cast<std::int32_t>(subgrids.size()));
    w.word("GS_TYPE", "SECONDS");
    w.word("VERSION", "NTv2.0");
    w.word("SYSTEM_F", "FROM");
    w.word("SYSTEM_T", "TO");
    w.f64("MAJOR_F", 6378137.0);
    w.f64("MINOR_F", 6356752.314);
    w.f64("MAJOR_T", 6378137.0);
    w.f64("MINOR_T", 6356752.314);
    for (const Subgrid &s : subgrids) {
        w.word("SUB_NAME", s.name);
        w.word("PARENT", s.parent);
        w.word("CREATED", "");
        w.word("UPDATED", "");
        w.f64("S_LAT", s.south);
        w.f64("N_LAT", s.north);
        w.f64("E_LONG", s.east);
        w.f64("W_LONG", s.west);
        w.f64("LAT_INC", s.latInc);
        w.f64("LONG_INC", s.lonInc);
        // Taken from latShift, and the loop indexes lonShiftWest by the same count, so the two
        // vectors must be equally long.
        w.i32("GS_COUNT", static_cast<std::int32_t>(s.latShift.size()));
        for (std::size_t i = 0; i < s.latShift.size(); ++i) {
            w.f32(s.latShift[i]);
            w.f32(s.lonShiftWest[i]);
            // Two more floats, the node's accuracies, bring it to 16 bytes.
            w.f32(0.0f);
            w.f32(0.0f);
        }
    }
    w.text("END");
    const double zero = 0;
    w.raw(&zero, 8);
    return out;
}

Subgrid subgridFrom(const std::string &name, const std::string &parent, double westDeg, double southDeg,
                    double stepLonDeg, double stepLatDeg, int columns, int rows,
                    const std::function<double(double, double)> &latShift,
                    const std::function<double(double, double)> &lonShiftEast)
{
    Subgrid s;
    s.name = name;
    s.parent = parent;
    s.south = southDeg * 3600;
    s.north = (southDeg + (rows - 1) * stepLatDeg) * 3600;
    s.west = -westDeg * 3600;
    s.east = -(westDeg + (columns - 1) * stepLonDeg) * 3600;
    s.latInc = stepLatDeg * 3600;
    s.lonInc = stepLonDeg * 3600;
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < columns; ++k) {
            const int c = columns - 1 - k;  // east to west
            const double lon = westDeg + c * stepLonDeg, lat = southDeg + r * stepLatDeg;
            // Stored as float32, so code that needs the file's own surface must read these nodes
            // back, not call the function again.
            s.latShift.push_back(static_cast<float>(latShift(lon, lat)));
            s.lonShiftWest.push_back(static_cast<float>(-lonShiftEast(lon, lat)));
        }
    return s;
}

std::vector<Subgrid> nestedFixture()
{
    const Subgrid parent = subgridFrom("PARENT", "NONE", 10.0, 50.0, 0.5, 0.5, 9, 7, parentLat, parentLon);
    // The parent's bilinear surface, from its stored nodes.
    auto surface = [&parent](double lon, double lat, bool latitude) {
        const double tx = (lon - 10.0) / 0.5, ty = (lat - 50.0) / 0.5;
        // Holds the cell index to the last cell, so that ix + 1 stays a node: at 14 E tx is 8, ix
        // becomes 7 and fx 1, which picks column 8.
        const int ix = std::min(static_cast<int>(std::floor(tx)), 7);
        const int iy = std::min(static_cast<int>(std::floor(ty)), 5);
        const double fx = tx - ix, fy = ty - iy;
        auto node = [&](int c, int r) {
            // Undoes the file's order: column 0, the western one, is the last of the 9 in its row.
            // The longitude's sign is turned back as well.
            const std::size_t i = static_cast<std::size_t>(r) * 9 + static_cast<std::size_t>(8 - c);
            return latitude ? static_cast<double>(parent.latShift[i]) : -static_cast<double>(parent.lonShiftWest[i]);
        };
        return (1 - fx) * (1 - fy) * node(ix, iy) + fx * (1 - fy) * node(ix + 1, iy) +
               (1 - fx) * fy * node(ix, iy + 1) + fx * fy * node(ix + 1, iy + 1);
    };
    // Up to 0.5 arc-seconds, zero on the child's edges, so that the
    // surface stays continuous across them.
    auto bump = [](double lon, double lat) {
        // The child spans 1.5 by 1 degrees, so both sines run over half a period and vanish at its
        // edges; the peak of 0.5 is at 11.75 E, 51.5 N.
        const double pi = 3.14159265358979323846;
        return 0.5 * std::sin(pi * (lon - 11.0) / 1.5) * std::sin(pi * (lat - 51.0));
    };
    const Subgrid child = subgridFrom(
        "CHILD", "PARENT", 11.0, 51.0, 0.125, 0.125, 13, 9,
        [&](double lon, double lat) { return surface(lon, lat, true) + bump(lon, lat); },
        [&](double lon, double lat) { return surface(lon, lat, false) - bump(lon, lat); });
    return {parent, child};
}

std::vector<Subgrid> disagreeingFixture()
{
    // Each child its own smooth surface, a few tenths of an arc-second off
    // its parent's at its edges, as a real densification is.
    auto own = [](double amplitude, double phase) {
        return [=](double lon, double lat) { return amplitude * std::sin(3 * lon + phase) * std::cos(2 * lat); };
    };
    const Subgrid parent = subgridFrom("PARENT", "NONE", 10.0, 50.0, 0.5, 0.5, 9, 7, parentLat, parentLon);
    auto plus = [](const std::function<double(double, double)> &base, const std::function<double(double, double)> &d,
                   double offset) {
        // Captures copies of both functions: the ones passed in may be temporaries, gone before
        // the returned function is called.
        return [=](double lon, double lat) { return base(lon, lat) + d(lon, lat) + offset; };
    };
    const Subgrid child = subgridFrom("CHILD", "PARENT", 11.0, 51.0, 0.125, 0.125, 13, 9,
                                      plus(parentLat, own(0.3, 0.1), 0.2), plus(parentLon, own(0.4, 0.7), -0.3));
    // A grandchild at 1/32 degree, off its parent again.
    const Subgrid grand = subgridFrom("GRAND", "CHILD", 11.25, 51.25, 0.03125, 0.03125, 17, 9,
                                      plus(parentLat, own(0.2, 1.3), 0.6), plus(parentLon, own(0.25, 2.1), 0.1));
    // A sibling sharing the child's east edge from 51 to 51.5 N: on it the
    // child, listed first, answers.
    const Subgrid sibling = subgridFrom("SIBLING", "PARENT", 12.5, 50.5, 0.25, 0.25, 5, 5,
                                        plus(parentLat, own(0.5, 0.4), -0.4), plus(parentLon, own(0.3, 1.9), 0.5));
    return {parent, child, grand, sibling};
}

// Longitudes run on past 180 without wrapping, so the parent's edges are stored as -612000 and
// -684000 and their difference stays 20 degrees.
std::vector<Subgrid> datelineFixture()
{
    // A parent across the antimeridian, 170 E to 170 W (190 E), and a
    // child from 178 E to 178 W off it at its edges.
    const Subgrid parent = subgridFrom("PARENT", "NONE", 170.0, -20.0, 1.0, 1.0, 21, 11, parentLat, parentLon);
    const Subgrid child = subgridFrom(
        "CHILD", "PARENT", 178.0, -16.0, 0.25, 0.25, 17, 9,
        [](double lon, double lat) { return parentLat(lon, lat) + 0.3 + 0.2 * std::sin(5 * lon); },
        [](double lon, double lat) { return parentLon(lon, lat) - 0.5 + 0.1 * std::cos(4 * lat); });
    return {parent, child};
}

std::vector<Subgrid> nationalFixture()
{
    // A parent of 1/12 degree over 88 by 43 degrees, 48 children of 1/120
    // degree, 1.25 by 1 degrees each, off the parent at their edges, and a
    // grandchild of 1/480 degree in every fourth child: 1.5 million nodes.
    std::vector<Subgrid> out;
    out.push_back(subgridFrom("NATION", "NONE", -141.0, 41.0, 1.0 / 12, 1.0 / 12, 88 * 12 + 1, 43 * 12 + 1, parentLat,
                              parentLon));
    // Runs through both loops, 0 to 47, so names are unique and n % 4 picks 12 children.
    int n = 0;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 6; ++j, ++n) {
            // The offsets put the child's corner on parent nodes: -129.75 is 11.25 degrees from
            // the parent's west edge, 135 steps of 1/12. Children are 1.25 wide but 9.5 apart, so
            // none touch.
            const double west = -130.0 + i * 9.5 + 0.25, south = 43.0 + j * 6.5 + 0.5;
            const std::string name = std::string("C").append(std::to_string(n));
            // n is captured by value, as it changes after this; the 0.01 * n term gives each child
            // a different offset.
            auto lat = [n](double lon, double y) { return parentLat(lon, y) + 0.2 + 0.01 * n + 0.1 * std::sin(9 * lon); };
            auto lon = [n](double x, double y) { return parentLon(x, y) - 0.3 + 0.1 * std::cos(7 * y + n); };
            out.push_back(subgridFrom(name, "NATION", west, south, 1.0 / 120, 1.0 / 120, 151, 121, lat, lon));
            // 120 steps of 1/480 make a quarter-degree square, which lies inside the child. It is
            // pushed right after the child it names as parent.
            if (n % 4 == 0)
                out.push_back(subgridFrom(std::string("G").append(std::to_string(n)), name, west + 0.5, south + 0.25, 1.0 / 480,
                                          1.0 / 480, 121, 121, [lat](double x, double y) { return lat(x, y) + 0.15; },
                                          [lon](double x, double y) { return lon(x, y) - 0.15; }));
        }
    return out;
}

}  // namespace ntv2_fixture
