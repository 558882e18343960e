// The blob reader and writer on blobs written byte by byte: every vertex
// read where it is, only x, y and the box rewritten, every prefix and every
// forged count refused.
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "blob_builder.h"
#include "geometry_blob.h"

using namespace dravin::sqlite;
using blobs::Bytes;
using blobs::Vertex;
using blobs::Wkb;

namespace {

// Checks the blob reader and writer against blobs whose contents are known byte for byte. The
// cases from well_formed() go through a pair of parameterised tests: one reads the vertices at
// their recorded offsets, moves them, writes them back and compares the bytes around them, the
// other cuts the blob short at each length. Separate tests take SpatiaLite's compressed and tiny
// forms, empty geometries, WKB that resembles a SpatiaLite blob, and malformed input. A layout
// read before a write is used again to read the result, so a write has to leave the structure as
// it was.
struct Case {
    std::string name;
    Bytes bytes;
    BlobKind kind;
    bool little;  // the vertices' byte order
};

// A closed triangle of four vertices, the last equal to the first in z and m too. ring(11, 51, 1)
// spans x 11 to 12 and y 51 to 52.
std::vector<Vertex> ring(double x0, double y0, double size)
{
    return {{x0, y0, 1, 10}, {x0 + size, y0, 2, 20}, {x0 + size, y0 + size, 3, 30}, {x0, y0, 1, 10}};
}

// Two byte orders times four dimension sets times eleven shapes make 88 cases. The tag, such as
// LEZM, keeps their names apart.
std::vector<Case> well_formed()
{
    std::vector<Case> cases;
    for (bool little : {true, false})
        for (const char *dims : {"", "Z", "M", "ZM"}) {
            const Wkb w{little, dims};
            const std::string tag = std::string(little ? "LE" : "BE") + dims;
            const Bytes point = w.point({11.3, 51.2, 7, 8});
            const Bytes line = w.line({{11, 51, 1, 2}, {11.5, 51.25, 3, 4}, {12, 52, 5, 6}});
            const Bytes polygon = w.polygon({ring(11, 51, 1), ring(11.2, 51.2, 0.1)});
            const Bytes multi = w.collection(6, {polygon, w.polygon({ring(12, 50.5, 0.5)})});
            // Six vertices at three depths: the point, the three of the line, and a multipoint two
            // collections down. A reader that stops at the first level would miss the last two.
            const Bytes nested = w.collection(7, {point, line, w.collection(7, {w.collection(4, {point, point})})});
            // The envelope code follows the dimensions, so the Z, M and ZM cases carry ranges
            // beyond x and y, which a rewrite has to leave alone.
            const int envelope = std::string(dims) == "" ? 1 : std::string(dims) == "Z" ? 2
                                 : std::string(dims) == "M" ? 3 : 4;
            cases.push_back({"wkb_point_" + tag, point, BlobKind::wkb, little});
            cases.push_back({"wkb_line_" + tag, line, BlobKind::wkb, little});
            cases.push_back({"wkb_polygon_" + tag, polygon, BlobKind::wkb, little});
            cases.push_back({"wkb_multipolygon_" + tag, multi, BlobKind::wkb, little});
            cases.push_back({"wkb_collection_" + tag, nested, BlobKind::wkb, little});
            cases.push_back({"gpkg_point_" + tag, blobs::geopackage(point, 0, little), BlobKind::geopackage, little});
            cases.push_back({"gpkg_multipolygon_" + tag, blobs::geopackage(multi, envelope, little),
                             BlobKind::geopackage, little});
            // The header's byte order apart from the WKB's.
            cases.push_back({"gpkg_mixed_order_" + tag, blobs::geopackage(nested, 1, !little),
                             BlobKind::geopackage, little});
            cases.push_back({"spatialite_line_" + tag,
                             blobs::spatialite(w, 2, {{{11, 51, 1, 2}, {11.5, 51.5, 3, 4}}}), BlobKind::spatialite, little});
            cases.push_back({"spatialite_multipolygon_" + tag,
                             blobs::spatialite(w, 6, {ring(11, 51, 1), ring(12, 51, 0.5)}), BlobKind::spatialite, little});
            cases.push_back({"spatialite_collection_" + tag,
                             blobs::spatialite(w, 7, {{{11, 51, 0, 0}, {12, 52, 0, 0}}, {{13, 52, 0, 0}, {11, 50, 0, 0}}}),
                             BlobKind::spatialite, little});
        }
    return cases;
}

class WellFormed : public ::testing::TestWithParam<Case> {};

TEST_P(WellFormed, VerticesReadAndWrittenWhereTheyAre_BoxRebuilt_NothingElseTouched)
{
    const Case &c = GetParam();
    const std::vector<unsigned char> &in = c.bytes.data;
    const BlobLayout layout = read_layout(in.data(), in.size());
    ASSERT_EQ(layout.error, nullptr) << layout.error;
    EXPECT_EQ(layout.kind, c.kind);
    // The builder noted one offset for each vertex it wrote, so this compares the reader's count
    // with an independent one.
    ASSERT_EQ(layout.vertices, c.bytes.xy.size());
    const std::size_t n = c.bytes.xy.size();

    std::vector<double> x(n), y(n);
    read_vertices(in.data(), in.size(), layout, x.data(), y.data());
    // The expected value is taken straight from the recorded offset, x first and y 8 bytes on, so
    // a reader that visits vertices in another order fails here.
    for (std::size_t i = 0; i < n; i++) {
        const std::size_t at = c.bytes.xy[i];
        EXPECT_EQ(blobs::read_f64(&in[at], c.little), x[i]) << i;
        EXPECT_EQ(blobs::read_f64(&in[at + 8], c.little), y[i]) << i;
    }

    // x moves by a different amount at each vertex (0.001, 0.002, ...), so values written to the
    // wrong vertex can't pass unseen.
    std::vector<double> nx(n), ny(n);
    for (std::size_t i = 0; i < n; i++) {
        nx[i] = x[i] + 0.001 * static_cast<double>(i + 1);
        ny[i] = y[i] - 0.0005;
    }
    std::vector<unsigned char> out = in;
    // write_vertices() gets copies because it may change its arrays to what the blob holds; nx and
    // ny stay as the values to compare with.
    std::vector<double> wx = nx, wy = ny;
    ASSERT_EQ(write_vertices(out.data(), out.size(), layout, wx.data(), wy.data()), nullptr);
    EXPECT_EQ(wx, nx);  // uncompressed: written as given
    std::vector<double> rx(n), ry(n);
    read_vertices(out.data(), out.size(), layout, rx.data(), ry.data());
    EXPECT_EQ(rx, nx);
    EXPECT_EQ(ry, ny);

    // Offsets of the bytes a write may change: 16 for each vertex's x and y, and the box. Z and M
    // are not among them, though they stand right after y.
    std::set<std::size_t> moved;
    for (std::size_t at : c.bytes.xy)
        for (std::size_t k = 0; k < 16; k++)
            moved.insert(at + k);
    // Only the four x and y sides, 32 bytes. A GeoPackage envelope with code 4 is 64 bytes long,
    // and its second half must come out as it went in.
    if (layout.has_box)
        for (std::size_t k = 0; k < 32; k++)
            moved.insert(layout.box_offset + k);
    for (std::size_t i = 0; i < in.size(); i++)
        if (!moved.count(i)) {
            ASSERT_EQ(out[i], in[i]) << "byte " << i << " changed";
        }

    if (layout.has_box) {
        // Both arrays hold min x, max x, min y, max y, the order of vertex_box() and of a
        // GeoPackage envelope.
        double want[4], got[4];
        ASSERT_TRUE(vertex_box(nx.data(), ny.data(), n, want));
        const unsigned char *box = out.data() + layout.box_offset;
        // The box follows the header's byte order, which in the mixed-order cases is the opposite
        // of the vertices'.
        const bool le = layout.box_little_endian;
        if (c.kind == BlobKind::geopackage)
            for (int i = 0; i < 4; i++)
                got[i] = blobs::read_f64(box + 8 * i, le);
        else
            got[0] = blobs::read_f64(box, le), got[2] = blobs::read_f64(box + 8, le),
            got[1] = blobs::read_f64(box + 16, le), got[3] = blobs::read_f64(box + 24, le);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(got[i], want[i]) << "box side " << i;
    }
    double box[4];
    const char *error = nullptr;
    // This also covers plain WKB, which stores no box: blob_box() must give the bounds of the
    // moved vertices for each kind.
    ASSERT_TRUE(blob_box(out.data(), out.size(), box, &error));
    double want[4];
    vertex_box(nx.data(), ny.data(), n, want);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(box[i], want[i]);
}

TEST_P(WellFormed, EveryPrefixIsRefused)
{
    const std::vector<unsigned char> &in = GetParam().bytes.data;
    // Size 0 is included, where cut.data() may be null, so the reader has to look at the size
    // before it touches a byte.
    for (std::size_t size = 0; size < in.size(); size++) {
        // Each prefix gets a buffer of its own. Passing in.data() with a smaller size would leave
        // readable bytes behind the end and hide an overrun from a sanitizer.
        std::vector<unsigned char> cut(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_NE(read_layout(cut.data(), cut.size()).error, nullptr) << size << " of " << in.size() << " bytes";
    }
}

// GoogleTest takes only letters, digits and underscores in these names and wants each one unique,
// so a new case has to keep to that.
INSTANTIATE_TEST_SUITE_P(Blobs, WellFormed, ::testing::ValuesIn(well_formed()),
                         [](const auto &info) { return info.param.name; });

// SpatiaLite's own blobs (CompressGeometry, and a tiny point): lines and
// rings keep their first and last vertex whole, the others as float steps.
struct Compressed {
    const char *name;
    const char *hex;
    // The vertices the blob must read as, in order; the test compares them exactly.
    std::vector<std::pair<double, double>> xy;
};

// The first entry is used again in the malformed rows, where its vertex count is overwritten at
// offset 43. Putting another blob first would change that row too.
const Compressed kCompressed[] = {
    {"line_xy",
     "0001E6100000000000000000F03F00000000000000400000000000001C4000000000000020407C42420F0004000000000000000000"
     "F03F0000000000000040000000400000004000000040000000400000000000001C400000000000002040FE",
     {{1, 2}, {3, 4}, {5, 6}, {7, 8}}},
    {"line_xym",
     "0001E6100000000000000000F03F00000000000000400000000000001C4000000000000020407C124A0F0004000000000000000000"
     "F03F0000000000000040000000000000224000000040000000400000000000002440000000400000004000000000000026400000000000"
     "001C4000000000000020400000000000002840FE",
     {{1, 2}, {3, 4}, {5, 6}, {7, 8}}},
    {"line_xyzm",
     "0001E6100000000000000000F03F00000000000000400000000000001C4000000000000020407CFA4D0F0004000000000000000000"
     "F03F000000000000004000000000000022400000000000002A4000000040000000400000803F0000000000002C40000000400000004000"
     "00803F0000000000002E400000000000001C40000000000000204000000000000028400000000000003040FE",
     {{1, 2}, {3, 4}, {5, 6}, {7, 8}}},
    {"multiline_xy",
     "0001E6100000000000000000F03F0000000000000040000000000000224000000000000024407C05000000020000006942420F0003"
     "000000000000000000F03F00000000000000400000004000000040000000000000144000000000000018406942420F000200000000000000"
     "00001C40000000000000204000000000000022400000000000002440FE",
     {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}}},
    {"polygon_xy",
     "0001E610000000000000000000000000000000000000000000000000F03F000000000000F03F7C43420F0001000000040000000000"
     "00000000000000000000000000000000803F00000000000000000000803F00000000000000000000000000000000FE",
     {{0, 0}, {1, 0}, {1, 1}, {0, 0}}},
    {"tiny_point_xyz", "0081E610000002000000000000F03F00000000000000400000000000000840FE", {{1, 2}}},
};

TEST(SpatiaLiteBlobs, CompressedAndTinyFormsReadAndWrittenBack)
{
    for (const Compressed &c : kCompressed) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> in = blobs::hex(c.hex);
        const BlobLayout layout = read_layout(in.data(), in.size());
        ASSERT_EQ(layout.error, nullptr) << layout.error;
        ASSERT_EQ(layout.kind, BlobKind::spatialite);
        const std::size_t n = c.xy.size();
        ASSERT_EQ(layout.vertices, n);
        std::vector<double> x(n), y(n);
        read_vertices(in.data(), in.size(), layout, x.data(), y.data());
        for (std::size_t i = 0; i < n; i++) {
            EXPECT_EQ(x[i], c.xy[i].first);
            EXPECT_EQ(y[i], c.xy[i].second);
        }
        // Moved as a conversion would: by less than a hundredth of a degree,
        // differently at each vertex.
        std::vector<double> want(2 * n);
        // The x values fill the first half of want and the y values the second. With at most five
        // vertices the largest move is about 0.005, in y.
        for (std::size_t i = 0; i < n; i++) {
            want[i] = x[i] + 0.00123456789 + 1e-5 * static_cast<double>(i);
            want[n + i] = y[i] - 0.00098765432 * static_cast<double>(i + 1);
        }
        // These go in as the wanted positions and come out as the stored ones, so they must be
        // separate from want.
        std::vector<double> wx(want.begin(), want.begin() + static_cast<std::ptrdiff_t>(n)),
            wy(want.begin() + static_cast<std::ptrdiff_t>(n), want.end());
        std::vector<unsigned char> out = in;
        ASSERT_EQ(write_vertices(out.data(), out.size(), layout, wx.data(), wy.data()), nullptr);
        std::vector<double> rx(n), ry(n);
        read_vertices(out.data(), out.size(), layout, rx.data(), ry.data());
        for (std::size_t i = 0; i < n; i++) {
            // What the blob holds, reported back; whole vertices exactly,
            // the steps to one float rounding of a step (no drift).
            EXPECT_EQ(rx[i], wx[i]);
            EXPECT_EQ(ry[i], wy[i]);
            // A step near 2 kept as a float is off by at most about 1.2e-7, well inside 1e-6.
            EXPECT_NEAR(rx[i], want[i], 1e-6);
            EXPECT_NEAR(ry[i], want[n + i], 1e-6);
        }
        // The ends are stored as whole doubles, so they have to match the wanted values and not
        // merely the reported ones.
        EXPECT_EQ(rx.front(), want.front());
        EXPECT_EQ(rx.back(), want[n - 1]);
        if (layout.has_box) {
            double box[4];
            // The box is compared with the vertices read back, not with want: rounding a step can
            // move a vertex slightly, and the box has to fit what is stored.
            vertex_box(rx.data(), ry.data(), n, box);
            // The box starts at offset 6, after the start byte, the byte order and the SRID, as
            // min x, min y, max x, max y; hence the indexes 0, 2, 1, 3.
            EXPECT_EQ(blobs::read_f64(out.data() + 6, true), box[0]);
            EXPECT_EQ(blobs::read_f64(out.data() + 14, true), box[2]);
            EXPECT_EQ(blobs::read_f64(out.data() + 22, true), box[1]);
            EXPECT_EQ(blobs::read_f64(out.data() + 30, true), box[3]);
        }
    }
}

TEST(EmptyGeometries, HaveNoVerticesAndNoBox)
{
    const Wkb w;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // WKB gives a point no count that could be zero, so an empty one is written with NaN for x and
    // y.
    const Bytes empty_point = w.point({nan, nan, 0, 0});
    // An empty point inside a multipoint is left out of the vertex count, so one of its two points
    // remains. A GeoPackage header flagged empty decides the matter even when a vertex follows it.
    const struct {
        const char *name;
        Bytes bytes;
        bool empty;
        std::uint64_t vertices;
    } rows[] = {
        {"point empty", empty_point, true, 0},
        {"collection empty", w.collection(7, {}), true, 0},
        {"line empty", w.line({}), true, 0},
        {"multipoint with an empty point", w.collection(4, {empty_point, w.point({11, 51, 0, 0})}), false, 1},
        {"geopackage flagged empty", blobs::geopackage(empty_point, 1, true, true), true, 0},
        {"geopackage flagged empty over a vertex", blobs::geopackage(w.point({1, 2, 0, 0}), 0, true, true), true, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const BlobLayout layout = read_layout(row.bytes.data.data(), row.bytes.data.size());
        ASSERT_EQ(layout.error, nullptr);
        EXPECT_EQ(layout.empty, row.empty);
        if (!row.empty) {
            EXPECT_EQ(layout.vertices, row.vertices);
        }
        double box[4];
        const char *error = nullptr;
        // False with a null error means there is no box to give; a malformed blob would set the
        // error. Callers need both to tell the cases apart.
        EXPECT_EQ(blob_box(row.bytes.data.data(), row.bytes.data.size(), box, &error), !row.empty);
        EXPECT_EQ(error, nullptr);
    }
}

// Big-endian WKB whose coordinates put 0x7C at byte 38 and 0xFE last, the
// bytes that mark a SpatiaLite blob: it is still the WKB it is, before and
// after its vertices are rewritten.
TEST(AmbiguousBlobs, BigEndianWkbWithSpatiaLiteMarksStaysWkb)
{
    const Wkb be{false, ""};
    Bytes multi = be.collection(4, {be.point({179.2, 59.2, 0, 0}), be.point({11.1, 51.2, 0, 0})});
    // 9 bytes of head and two points of 21. The second point starts at 30, so its x is at 35 to 42
    // and its y at 43 to 50, which puts bytes 38 and 50 inside them.
    ASSERT_EQ(multi.data.size(), 51u);
    multi.data[38] = 0x7C;  // inside the second point's x
    multi.data[50] = 0xFE;  // the second point's y's last byte
    // Read after the marks are set, so these are the doubles whose bytes contain them; writing
    // them later brings the marks back.
    const double x1 = blobs::read_f64(&multi.data[35], false), y1 = blobs::read_f64(&multi.data[43], false);

    std::vector<unsigned char> blob = multi.data;
    const BlobLayout layout = read_layout(blob.data(), blob.size());
    ASSERT_EQ(layout.error, nullptr) << layout.error;
    EXPECT_EQ(layout.kind, BlobKind::wkb);
    ASSERT_EQ(layout.vertices, 2u);
    double x[2], y[2];
    read_vertices(blob.data(), blob.size(), layout, x, y);
    EXPECT_EQ(x[1], x1);
    EXPECT_EQ(y[1], y1);

    // Marks that appear only once the vertices are written back.
    multi.data[38] = 0x70;
    multi.data[50] = 0x00;
    blob = multi.data;
    // Without the marks the blob gives no cause for doubt. The write below then creates them, and
    // a blob that changed kind through its own conversion couldn't be read by the next one.
    const BlobLayout plain = read_layout(blob.data(), blob.size());
    ASSERT_EQ(plain.error, nullptr);
    read_vertices(blob.data(), blob.size(), plain, x, y);
    x[1] = x1, y[1] = y1;
    ASSERT_EQ(write_vertices(blob.data(), blob.size(), plain, x, y), nullptr);
    const BlobLayout again = read_layout(blob.data(), blob.size());
    ASSERT_EQ(again.error, nullptr) << again.error;
    EXPECT_EQ(again.kind, BlobKind::wkb);
    EXPECT_EQ(again.vertices, 2u);
}

// One row per fault, each refused with its own reason.
TEST(MalformedBlobs, RefusedWithTheirReason)
{
    const Wkb le;
    // Overwrites bytes in a copy without growing it, so at plus the number of bytes must stay
    // inside the blob. The originals remain whole for the other rows.
    auto with = [](Bytes b, std::size_t at, std::vector<unsigned char> bytes) {
        for (std::size_t i = 0; i < bytes.size(); i++)
            b.data[at + i] = bytes[i];
        return b.data;
    };
    auto plus = [](Bytes b, std::vector<unsigned char> more) {
        b.data.insert(b.data.end(), more.begin(), more.end());
        return b.data;
    };
    const Bytes point = le.point({11, 51, 0, 0});
    const Bytes line = le.line({{1, 2, 0, 0}, {3, 4, 0, 0}});
    const Bytes polygon = le.polygon({ring(11, 51, 1)});
    const Bytes multi = le.collection(4, {point});
    const Bytes gpkg = blobs::geopackage(point, 1, true);
    // The part count is at 43, the part's marker at 47, its class at 48 and its vertex count at
    // 52, which are the offsets used in the rows below.
    const Bytes sl = blobs::spatialite(le, 5, {{{1, 2, 0, 0}, {3, 4, 0, 0}}});
    // A hundred collections of one part each, closed by an empty one. The blob is well formed
    // apart from its depth, so only a depth limit can refuse it.
    std::vector<unsigned char> deep;
    for (int i = 0; i < 100; i++)
        deep.insert(deep.end(), {1, 7, 0, 0, 0, 1, 0, 0, 0});
    deep.insert(deep.end(), {1, 7, 0, 0, 0, 0, 0, 0, 0});

    // In WKB the type is at 1, the count at 5 and a polygon's first vertex count at 9. That ring
    // row claims 0x10000000 vertices; at 16 bytes each this is 2 to the 32nd, which a 32-bit
    // product would turn into 0. In the GeoPackage rows, flags 0x0B mean envelope code 5 with
    // little-endian order, and 0x23 sets the extended bit over a valid envelope code 1.
    const struct {
        const char *name;
        std::vector<unsigned char> blob;
        const char *reason;
    } rows[] = {
        {"nothing", {}, "ends inside a WKB header"},
        {"byte order 2", with(point, 0, {2}), "byte order"},
        {"line count past the end", with(line, 5, {0xFF, 0xFF, 0xFF, 0x7F}), "vertex count runs past"},
        {"ring count past the end", with(polygon, 5, {0xFF, 0xFF, 0xFF, 0xFF}), "ring count runs past"},
        {"ring's vertex count past the end", with(polygon, 9, {0x00, 0x00, 0x00, 0x10}), "vertex count runs past"},
        {"part count past the end", with(multi, 5, {0x00, 0x00, 0x00, 0x01}), "part count runs past"},
        {"unknown type", with(point, 1, {99}), "unsupported"},
        {"circular string", with(line, 1, {8}), "unsupported"},
        {"EWKB with SRID", with(point, 1, {1, 0, 0, 0x20}), "SRID"},
        {"type code 4001", with(point, 1, {0xA1, 0x0F}), "unknown WKB geometry type"},
        {"EWKB flag with an ISO code", with(point, 1, {0xE9, 0x03, 0, 0x80}), "unknown WKB geometry type"},
        {"a byte after the geometry", plus(point, {0}), "bytes after"},
        {"nested a hundred deep", deep, "nested too deeply"},
        {"GeoPackage version 1", with(gpkg, 2, {1}), "version"},
        {"GeoPackage envelope code 5", with(gpkg, 3, {0x0B}), "envelope code"},
        {"GeoPackage extended geometry", with(gpkg, 3, {0x23}), "extended"},
        {"GeoPackage header cut", {'G', 'P', 0, 1, 0}, "GeoPackage header"},
        {"GeoPackage envelope cut", {'G', 'P', 0, 9, 0, 0, 0, 0, 1, 2, 3}, "envelope"},
        {"GeoPackage with a byte after", plus(gpkg, {0}), "bytes after"},
        {"SpatiaLite part marker", with(sl, 47, {0x6A}), "marker"},
        {"SpatiaLite class", with(sl, 39, {0x09}), "class"},
        {"SpatiaLite collection in a collection", with(sl, 48, {7}), "collection inside a collection"},
        {"SpatiaLite line count past the end", with(sl, 52, {0xFF, 0xFF, 0xFF, 0x0F}), "vertex count runs past"},
        {"SpatiaLite compressed count past the end",
         with(blobs::Bytes{blobs::hex(kCompressed[0].hex), {}}, 43, {0xFF, 0xFF, 0, 0}), "vertex count runs past"},
        {"SpatiaLite tiny point of the wrong size", blobs::hex("0081E610000001000000000000F03FFE"), "size"},
        {"SpatiaLite tiny point class", blobs::hex("0081E610000009000000000000F03F0000000000000040FE"), "class"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const BlobLayout layout = read_layout(row.blob.data(), row.blob.size());
        ASSERT_NE(layout.error, nullptr);
        // The reason only has to occur in the message, so wording around it may change, but a blob
        // refused for another fault fails the row.
        EXPECT_NE(std::string(layout.error).find(row.reason), std::string::npos) << layout.error;
    }
}

}  // namespace
