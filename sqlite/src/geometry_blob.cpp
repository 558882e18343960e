// geometry_blob.cpp -- one walk over a blob's structure finds its vertex
// runs; reading, writing and boxing are what is done with each run.
#include "geometry_blob.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace dravin::sqlite {
namespace {

// WKB nesting deeper than this is refused before the stack is at risk.
constexpr int kMaxDepth = 64;

// Compared with the order a value is stored in: bytes are swapped only where the two differ.
constexpr bool kHostLittle = std::endian::native == std::endian::little;

// Reverses the four bytes: 0x11223344 becomes 0x44332211.
std::uint32_t swap32(std::uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// Each half is swapped by itself and the halves trade places.
std::uint64_t swap64(std::uint64_t v)
{
    return (static_cast<std::uint64_t>(swap32(static_cast<std::uint32_t>(v))) << 32) | swap32(static_cast<std::uint32_t>(v >> 32));
}

// Goes through memcpy because a field can sit at any offset, so p need not be aligned. The caller
// has checked that the bytes are there.
std::uint32_t load32(const unsigned char *p, bool little)
{
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return little == kHostLittle ? v : swap32(v);
}

// The bytes are swapped as an integer and only then taken as a double, so a half-turned pattern is
// never handled as a floating-point value.
double load_double(const unsigned char *p, bool little)
{
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if (little != kHostLittle)
        v = swap64(v);
    return std::bit_cast<double>(v);
}

float load_float(const unsigned char *p, bool little)
{
    return std::bit_cast<float>(load32(p, little));
}

// The reverse of load_double() for the same byte order.
void store_double(unsigned char *p, double d, bool little)
{
    auto v = std::bit_cast<std::uint64_t>(d);
    if (little != kHostLittle)
        v = swap64(v);
    std::memcpy(p, &v, sizeof v);
}

void store_float(unsigned char *p, float f, bool little)
{
    auto v = std::bit_cast<std::uint32_t>(f);
    if (little != kHostLittle)
        v = swap32(v);
    std::memcpy(p, &v, sizeof v);
}

// count vertices of dims doubles each from offset.  A compressed run
// (SpatiaLite's) keeps its first and last vertex whole; those between hold
// x, y (and z) as float deltas from the vertex before, m whole.
struct Run {
    // Counted from the start of the blob, headers included.
    std::size_t offset;
    std::uint32_t count;
    // Doubles in a whole vertex, 2 to 4. x and y come first, so z and m can be skipped by size
    // alone.
    int dims;
    bool little;
    bool compressed;
    // Matters only to a compressed run, where m stays a double between the ends. It is false for
    // WKB runs even when they carry m, as dims alone gives their size.
    bool has_m;
};

// Four XYM vertices take 2 * 24 + 2 * (4 * 2 + 8) = 80 bytes compressed, against 96 plain. With
// two or fewer there is nothing between the ends to shorten. The sum is 64-bit, so a count near
// 2^32 does not wrap.
std::uint64_t run_bytes(std::uint32_t count, int dims, bool compressed, bool has_m)
{
    const std::uint64_t whole = 8u * static_cast<unsigned>(dims);
    if (!compressed || count <= 2)
        return count * whole;
    const std::uint64_t between = 4u * static_cast<unsigned>(dims - (has_m ? 1 : 0)) + (has_m ? 8u : 0u);
    return 2 * whole + (count - 2) * between;
}

// Makes the walk a pure check of structure, where only the layout or the error is wanted.
struct NoVisit {
    void operator()(const Run &) const {}
};

// A cursor, pos_, moves towards end_; the parsers check with left() before reading, move past what
// they took, and return nullptr or an error text. Runs go to the visitor as they are met, so it
// may have seen some before a later part proves malformed: its results count only if the walk
// returns nullptr.
template <class Visit>
class Walker {
public:
    // Keeps a reference to visit and a pointer to the blob, so both must outlive the walker.
    Walker(const unsigned char *blob, std::size_t size, Visit &visit) : b_(blob), size_(size), visit_(visit) {}

    const char *walk(BlobLayout &layout)
    {
        layout = BlobLayout{};
        const char *error = nullptr;
        // 'G' cannot start either of the other formats, which begin with 0 or 1. A blob that has
        // SpatiaLite's marks but fails both readings reports the SpatiaLite error.
        if (size_ >= 2 && b_[0] == 'G' && b_[1] == 'P') {
            layout.kind = BlobKind::geopackage;
            error = geopackage(layout);
        } else if (looks_spatialite() && (spatialite_error() == nullptr || wkb_error() != nullptr)) {
            layout.kind = BlobKind::spatialite;
            error = spatialite(layout);
        } else {
            layout.kind = BlobKind::wkb;
            error = plain_wkb();
        }
        if (error != nullptr) {
            layout.error = error;
            return error;
        }
        // Zero also for a GeoPackage blob flagged empty, whose count geopackage() has set back.
        layout.vertices = vertices_;
        if (vertices_ == 0)
            layout.empty = true;
        return nullptr;
    }

    // The walk as SpatiaLite, or as plain WKB, with nothing visited.
    const char *as_spatialite()
    {
        BlobLayout ignored;
        return spatialite(ignored);
    }

    const char *as_plain_wkb() { return plain_wkb(); }

private:
    // Plain big-endian WKB can carry SpatiaLite's marks (0x7C at byte 38,
    // 0xFE last) among its coordinates' bytes: a blob with the marks is
    // SpatiaLite if it reads as SpatiaLite or as nothing else.
    const char *spatialite_error() const;
    // The trial readings use new walkers, so this one's cursor, count and visitor stay untouched
    // until the format is settled.
    const char *wkb_error() const;

    // The geometry must use up the blob exactly, which also helps to tell plain WKB from
    // SpatiaLite.
    const char *plain_wkb()
    {
        pos_ = 0;
        end_ = size_;
        const char *error = wkb(0);
        if (error == nullptr && pos_ != end_)
            error = "bytes after the end of the WKB geometry";
        return error;
    }

    // Tests marks only. Big-endian WKB with the Z bit set begins 00 80 as well, which is one
    // reason walk() tries both readings. The 44 bytes are a 43-byte header and the end mark, so
    // spatialite() can read the class at byte 39 without another check.
    bool looks_spatialite() const
    {
        if (size_ < 2 || b_[0] != 0x00)
            return false;
        if (b_[1] == 0x80 || b_[1] == 0x81)
            return true;
        return (b_[1] == 0x00 || b_[1] == 0x01) && size_ >= 44 && b_[38] == 0x7C && b_[size_ - 1] == 0xFE;
    }

    // pos_ never passes end_, so the subtraction cannot wrap, whereas pos_ + bytes might.
    bool left(std::uint64_t bytes) const { return bytes <= end_ - pos_; }

    const char *count(std::uint32_t &n, bool little)
    {
        if (!left(4))
            return "blob ends inside a count";
        n = load32(b_ + pos_, little);
        pos_ += 4;
        return nullptr;
    }

    // The visitor is called after the size check and while pos_ still marks the run's start, so it
    // needs no bounds checks. Empty runs are not visited.
    const char *vertices(std::uint32_t n, int dims, bool little, bool compressed = false, bool has_m = false)
    {
        const std::uint64_t bytes = run_bytes(n, dims, compressed, has_m);
        if (!left(bytes))
            return "a vertex count runs past the end of the blob";
        if (n > 0)
            visit_(Run{pos_, n, dims, little, compressed, has_m});
        pos_ += bytes;
        vertices_ += n;
        return nullptr;
    }

    // A point whose x and y are both NaN is WKB's POINT EMPTY: no vertex.
    const char *point(int dims, bool little)
    {
        if (!left(8u * static_cast<unsigned>(dims)))
            return "blob ends inside a point";
        // A point with only one NaN still counts as a vertex. The skipped bytes move the cursor,
        // so the next part of a collection is read from the right place.
        if (std::isnan(load_double(b_ + pos_, little)) && std::isnan(load_double(b_ + pos_ + 8, little))) {
            pos_ += 8u * static_cast<unsigned>(dims);
            return nullptr;
        }
        return vertices(1, dims, little);
    }

    const char *rings(int dims, bool little, bool compressed = false, bool has_m = false)
    {
        std::uint32_t n;
        if (const char *e = count(n, little))
            return e;
        // Each ring has at least its own 4-byte count, so a huge n is refused before the loop:
        // 1000000 rings need 4000000 bytes left.
        if (!left(4ull * n))
            return "a ring count runs past the end of the blob";
        for (std::uint32_t i = 0; i < n; i++) {
            std::uint32_t v;
            if (const char *e = count(v, little))
                return e;
            if (const char *e = vertices(v, dims, little, compressed, has_m))
                return e;
        }
        return nullptr;
    }

    // Parts of a collection come back through here with their own headers, so byte order and
    // dimensions may differ between them. depth is the number of enclosing collections, 0 for the
    // outermost geometry.
    const char *wkb(int depth)
    {
        if (depth > kMaxDepth)
            return "geometry nested too deeply";
        if (!left(5))
            return "blob ends inside a WKB header";
        const unsigned char order = b_[pos_];
        if (order > 1)
            return "WKB byte order is neither 0 nor 1";
        const bool little = order == 1;
        std::uint32_t type = load32(b_ + pos_ + 1, little);
        pos_ += 5;
        // Tested before the high bits are masked off; the SRID after the type would otherwise be
        // read as a count or a coordinate.
        if (type & 0x20000000u)
            return "WKB with an SRID (EWKB) is not supported";
        // Z and M come either as high bits or as ISO thousands, not both. 0x80000002 is a line
        // with z, three doubles a vertex; 3002 gives code 3, so z and m, and type 2 with four
        // doubles.
        bool z = (type & 0x80000000u) != 0, m = (type & 0x40000000u) != 0;
        type &= 0x0FFFFFFFu;
        if (type >= 1000) {
            if (z || m || type >= 4000)
                return "unknown WKB geometry type";
            const std::uint32_t code = type / 1000;
            z = code == 1 || code == 3;
            m = code == 2 || code == 3;
            type %= 1000;
        }
        const int dims = 2 + (z ? 1 : 0) + (m ? 1 : 0);
        switch (type) {
        case 1:
            return point(dims, little);
        case 2: {
            std::uint32_t n;
            if (const char *e = count(n, little))
                return e;
            return vertices(n, dims, little);
        }
        case 3:
        case 17:  // triangle
            return rings(dims, little);
        case 4:
        case 5:
        case 6:
        case 7:
        case 15:  // polyhedral surface
        case 16: {  // TIN
            std::uint32_t n;
            if (const char *e = count(n, little))
                return e;
            // The smallest part is an empty one: byte order, type, count.
            if (!left(9ull * n))
                return "a part count runs past the end of the blob";
            // Parts carry no length, so each starts where the one before left pos_.
            for (std::uint32_t i = 0; i < n; i++)
                if (const char *e = wkb(depth + 1))
                    return e;
            return nullptr;
        }
        default:
            return "unsupported WKB geometry type (curves are not)";
        }
    }

    const char *geopackage(BlobLayout &layout)
    {
        // Indexed by the envelope code. Flags 0x03 mean little-endian and code 1: 32 bytes of
        // envelope, so the WKB starts at byte 40.
        static constexpr std::size_t kEnvelopeBytes[] = {0, 32, 48, 48, 64};
        if (size_ < 8)
            return "blob ends inside the GeoPackage header";
        if (b_[2] != 0)
            return "GeoPackage blob version is not 0";
        const unsigned flags = b_[3];
        if (flags & 0x20)
            return "extended GeoPackage geometry is not supported";
        const unsigned envelope = (flags >> 1) & 7;
        if (envelope > 4)
            return "GeoPackage envelope code is not 0 to 4";
        const std::size_t header = 8 + kEnvelopeBytes[envelope];
        if (size_ < header)
            return "blob ends inside the GeoPackage envelope";
        layout.has_box = envelope != 0;
        layout.box_offset = 8;
        // The envelope follows the header's byte order, while the WKB has its own, and the two may
        // differ.
        layout.box_little_endian = (flags & 1) != 0;
        pos_ = header;
        end_ = size_;
        if (const char *e = wkb(0))
            return e;
        if (pos_ != end_)
            return "bytes after the end of the WKB geometry";
        // Looked at only after the walk, so a blob flagged empty must still be well formed. Its
        // runs have been visited by now, so callers must go by layout.empty.
        if (flags & 0x10) {
            // Flagged empty: nothing to convert, whatever the WKB holds.
            vertices_ = 0;
        }
        return nullptr;
    }

    // A SpatiaLite class: the base type (1 to 7), its dimensions, and
    // whether lines and rings are compressed.
    static const char *spatialite_class(std::uint32_t cls, std::uint32_t &base, int &dims, bool &has_m,
                                        bool &compressed)
    {
        // 1002003 is compressed; the remaining 2003 gives code 2 and base 3, a polygon with m and
        // three doubles a vertex.
        compressed = cls >= 1000000;
        if (compressed)
            cls -= 1000000;
        const std::uint32_t code = cls / 1000;
        base = cls % 1000;
        if (code > 3 || base < 1 || base > 7 || (compressed && base != 2 && base != 3))
            return "unknown SpatiaLite geometry class";
        has_m = code == 2 || code == 3;
        dims = 2 + (code == 1 || code == 3 ? 1 : 0) + (has_m ? 1 : 0);
        return nullptr;
    }

    // Parts have no byte order of their own and take the blob's. A collection may not hold
    // another, so the recursion goes one level deep at most.
    const char *spatialite_body(std::uint32_t base, int dims, bool has_m, bool compressed, bool little, bool part)
    {
        switch (base) {
        case 1:
            return vertices(1, dims, little);
        case 2: {
            std::uint32_t n;
            if (const char *e = count(n, little))
                return e;
            return vertices(n, dims, little, compressed, has_m);
        }
        case 3:
            return rings(dims, little, compressed, has_m);
        default: {
            if (part)
                return "a SpatiaLite collection inside a collection";
            std::uint32_t n;
            if (const char *e = count(n, little))
                return e;
            // A part takes at least five bytes, its marker and class.
            if (!left(5ull * n))
                return "a part count runs past the end of the blob";
            for (std::uint32_t i = 0; i < n; i++) {
                if (!left(5))
                    return "blob ends inside a SpatiaLite part";
                if (b_[pos_] != 0x69)
                    return "SpatiaLite part marker missing";
                std::uint32_t part_base;
                int part_dims;
                bool part_m, part_compressed;
                if (const char *e = spatialite_class(load32(b_ + pos_ + 1, little), part_base, part_dims, part_m,
                                                     part_compressed))
                    return e;
                pos_ += 5;
                if (const char *e = spatialite_body(part_base, part_dims, part_m, part_compressed, little, true))
                    return e;
            }
            return nullptr;
        }
        }
    }

    const char *spatialite(BlobLayout &layout)
    {
        if (b_[1] == 0x80 || b_[1] == 0x81) {
            // A tiny point: SRID, a class byte (1 XY, 2 XYZ, 3 XYM, 4 XYZM),
            // the coordinates, the end mark.
            const bool little = b_[1] == 0x81;
            if (size_ < 8)
                return "blob ends inside a SpatiaLite point";
            const unsigned cls = b_[6];
            if (cls < 1 || cls > 4)
                return "unknown SpatiaLite point class";
            const int dims = cls == 1 ? 2 : cls == 4 ? 4 : 3;
            // Seven bytes come before the coordinates and one after: 24 in all for XY, 32 for XYZ
            // or XYM, 40 for XYZM.
            if (size_ != 8 + 8u * static_cast<unsigned>(dims) || b_[size_ - 1] != 0xFE)
                return "SpatiaLite point is not its class's size";
            pos_ = 7;
            end_ = size_ - 1;
            return vertices(1, dims, little);
        }
        // The full form: SRID at byte 2, box at 6, the 0x7C mark at 38, class at 39 and body at
        // 43. A tiny point has no box, so only this form sets has_box.
        const bool little = b_[1] == 0x01;
        layout.has_box = true;
        layout.box_offset = 6;
        layout.box_little_endian = little;
        std::uint32_t base;
        int dims;
        bool has_m, compressed;
        if (const char *e = spatialite_class(load32(b_ + 39, little), base, dims, has_m, compressed))
            return e;
        pos_ = 43;
        // Leaves out the end mark, so the body must stop just before it.
        end_ = size_ - 1;
        if (const char *e = spatialite_body(base, dims, has_m, compressed, little, false))
            return e;
        if (pos_ != end_)
            return "bytes after the end of the SpatiaLite geometry";
        return nullptr;
    }

    const unsigned char *b_;
    std::size_t size_;
    Visit &visit_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::uint64_t vertices_ = 0;
};

template <class Visit>
const char *Walker<Visit>::spatialite_error() const
{
    NoVisit none;
    return Walker<NoVisit>(b_, size_, none).as_spatialite();
}

template <class Visit>
const char *Walker<Visit>::wkb_error() const
{
    NoVisit none;
    return Walker<NoVisit>(b_, size_, none).as_plain_wkb();
}

// The walker only refers to visit, which lives until this call returns even when it is a
// temporary.
template <class Visit>
const char *walk(const unsigned char *blob, std::size_t size, BlobLayout &layout, Visit &&visit)
{
    Walker<std::remove_reference_t<Visit>> walker(blob, size, visit);
    return walker.walk(layout);
}

// Calls f(i, x, y) for every vertex in blob order, x and y as stored (the
// deltas of a compressed run summed).
template <class F>
void each_vertex(const unsigned char *blob, const Run &run, F &&f, std::uint64_t &index)
{
    const std::size_t whole = 8u * static_cast<unsigned>(run.dims);
    // What a third vertex adds to a compressed run: for XYM, 64 - 48 = 16 bytes.
    const std::size_t between = run_bytes(3, run.dims, true, run.has_m) - 2 * whole;
    const unsigned char *p = blob + run.offset;
    double px = 0, py = 0;
    for (std::uint32_t i = 0; i < run.count; i++) {
        // The last vertex is read whole and replaces the running sum, so rounding in the deltas
        // does not reach it.
        if (!run.compressed || i == 0 || i + 1 == run.count) {
            px = load_double(p, run.little);
            py = load_double(p + 8, run.little);
            p += whole;
        } else {
            px += static_cast<double>(load_float(p, run.little));
            py += static_cast<double>(load_float(p + 4, run.little));
            p += between;
        }
        // The caller owns index; read_vertices() keeps one for all runs, so positions go on from
        // one run to the next.
        f(index++, px, py);
    }
}

// One point of ISO WKB at offset, ending the blob: what the walk would
// find, found without it.
bool single_point(const unsigned char *b, std::size_t size, std::size_t offset, BlobLayout &layout)
{
    // The smallest point has 21 bytes: order, type and two doubles. This check covers the loads
    // below.
    if (size < offset + 21 || b[offset] > 1)
        return false;
    const bool little = b[offset] == 1;
    const std::uint32_t type = load32(b + offset + 1, little);
    const int dims = type == 1 ? 2 : type == 1001 || type == 2001 ? 3 : type == 3001 ? 4 : 0;
    // Asking for the exact size leaves blobs with trailing bytes to the walk, which has the error
    // text for them.
    if (dims == 0 || size != offset + 5 + 8u * static_cast<unsigned>(dims))
        return false;
    if (std::isnan(load_double(b + offset + 5, little)) && std::isnan(load_double(b + offset + 13, little)))
        return false;  // POINT EMPTY: the walk says so
    layout.vertices = 1;
    layout.point_offset = offset + 5;
    layout.point_little_endian = little;
    return true;
}

}  // namespace

// Tries the single-point shortcut before the full walk. The size is tested ahead of each read, so
// an empty blob is never touched and ends as an error in layout.
BlobLayout read_layout(const unsigned char *blob, std::size_t size)
{
    BlobLayout layout;
    // Flag bits 0x30 mean extended or empty; with either set, the walk decides.
    if (size >= 8 && blob[0] == 'G' && blob[1] == 'P' && blob[2] == 0 && (blob[3] & 0x30) == 0 &&
        ((blob[3] >> 1) & 7) <= 4) {
        static constexpr std::size_t kEnvelopeBytes[] = {0, 32, 48, 48, 64};
        const unsigned envelope = (blob[3] >> 1) & 7;
        if (single_point(blob, size, 8 + kEnvelopeBytes[envelope], layout)) {
            layout.kind = BlobKind::geopackage;
            layout.has_box = envelope != 0;
            layout.box_offset = 8;
            layout.box_little_endian = (blob[3] & 1) != 0;
            return layout;
        }
        layout = BlobLayout{};
    } else if (size >= 1 && blob[0] <= 1 && single_point(blob, size, 0, layout)) {
        // This cannot be SpatiaLite: at 21, 29 or 37 bytes it is shorter than the 44 of the full
        // form, and the accepted types do not put 0x80 or 0x81 in byte 1.
        layout.kind = BlobKind::wkb;
        return layout;
    }
    layout = BlobLayout{};
    walk(blob, size, layout, NoVisit{});
    return layout;
}

// layout must come from read_layout() on the same blob, without error and not empty. x and y each
// need room for layout.vertices values, as the second walk fills them unchecked.
void read_vertices(const unsigned char *blob, std::size_t size, const BlobLayout &layout, double *x, double *y)
{
    // At least five header bytes precede a point's coordinates, so 0 can stand for "shortcut not
    // taken".
    if (layout.point_offset != 0) {
        x[0] = load_double(blob + layout.point_offset, layout.point_little_endian);
        y[0] = load_double(blob + layout.point_offset + 8, layout.point_little_endian);
        return;
    }
    BlobLayout again;
    std::uint64_t index = 0;
    walk(blob, size, again, [&](const Run &run) {
        each_vertex(blob, run, [&](std::uint64_t i, double vx, double vy) { x[i] = vx, y[i] = vy; }, index);
    });
}

// The order is minimum x, maximum x, minimum y, maximum y: (3, 5) and (1, 9) give 1, 3, 5, 9. With
// no vertices, box is left unset.
bool vertex_box(const double *x, const double *y, std::uint64_t n, double box[4])
{
    if (n == 0)
        return false;
    box[0] = box[1] = x[0];
    box[2] = box[3] = y[0];
    for (std::uint64_t i = 1; i < n; i++) {
        box[0] = std::fmin(box[0], x[i]);
        box[1] = std::fmax(box[1], x[i]);
        box[2] = std::fmin(box[2], y[i]);
        box[3] = std::fmax(box[3], y[i]);
    }
    return true;
}

namespace {

// GeoPackage takes the four values as they come; SpatiaLite has both minima first, then both
// maxima. Any z or m ranges later in a GeoPackage envelope stay as they were.
void store_box(unsigned char *blob, const BlobLayout &layout, const double box[4])
{
    unsigned char *p = blob + layout.box_offset;
    const bool little = layout.box_little_endian;
    if (layout.kind == BlobKind::geopackage) {
        for (int i = 0; i < 4; i++)
            store_double(p + 8 * i, box[i], little);
    } else {
        store_double(p, box[0], little);
        store_double(p + 8, box[2], little);
        store_double(p + 16, box[1], little);
        store_double(p + 24, box[3], little);
    }
}

}  // namespace

// blob must be a writable copy of the one layout was read from; its size and structure stay the
// same. After an error it may be partly rewritten and must be dropped. In compressed runs x and y
// are changed too, to the values a reader will get.
const char *write_vertices(unsigned char *blob, std::size_t size, const BlobLayout &layout, double *x, double *y)
{
    if (layout.point_offset != 0) {
        store_double(blob + layout.point_offset, x[0], layout.point_little_endian);
        store_double(blob + layout.point_offset + 8, y[0], layout.point_little_endian);
        if (layout.has_box) {
            const double box[4] = {x[0], x[0], y[0], y[0]};
            store_box(blob, layout, box);
        }
        return nullptr;
    }
    BlobLayout again;
    std::uint64_t index = 0;
    const char *error = nullptr;
    // Writing during the walk works because the visitor changes only the coordinates of the run
    // just met, never a count or header still to be read.
    walk(blob, size, again, [&](const Run &run) {
        const std::size_t whole = 8u * static_cast<unsigned>(run.dims);
        const std::size_t between = run_bytes(3, run.dims, true, run.has_m) - 2 * whole;
        unsigned char *p = blob + run.offset;
        double px = 0, py = 0;
        for (std::uint32_t i = 0; i < run.count; i++, index++) {
            if (!run.compressed || i == 0 || i + 1 == run.count) {
                store_double(p, x[index], run.little);
                store_double(p + 8, y[index], run.little);
                px = x[index];
                py = y[index];
                p += whole;
                continue;
            }
            // Each delta from the vertex the reader will have made, so that
            // the float rounding does not add up along the line.
            const double dx = x[index] - px, dy = y[index] - py;
            // Tested before the cast, since converting a double outside float's range is
            // undefined. The walk goes on, but the first error is kept and returned.
            if (std::fabs(dx) > FLT_MAX || std::fabs(dy) > FLT_MAX) {
                if (error == nullptr)
                    error = "a compressed vertex's step from the one before does not fit a float";
                p += between;
                continue;
            }
            const float fx = static_cast<float>(dx), fy = static_cast<float>(dy);
            store_float(p, fx, run.little);
            store_float(p + 4, fy, run.little);
            // With 10 stored and 10.1 next, the float delta is about 0.1000000015, so the reader
            // gets 10.1000000015. px takes that value, and the next delta makes up the difference.
            px += static_cast<double>(fx);
            py += static_cast<double>(fy);
            // The box below is then taken from what is really stored.
            x[index] = px;
            y[index] = py;
            p += between;
        }
    });
    if (error != nullptr)
        return error;
    double box[4];
    if (layout.has_box && vertex_box(x, y, layout.vertices, box))
        store_box(blob, layout, box);
    return nullptr;
}

// Computes the box from the vertices in one pass, without using one stored in the blob. False with
// a null *error means an empty geometry, and with *error set a malformed one; box may hold partial
// values in both cases.
bool blob_box(const unsigned char *blob, std::size_t size, double box[4], const char **error)
{
    BlobLayout layout;
    bool any = false;
    *error = walk(blob, size, layout, [&](const Run &run) {
        std::uint64_t index = 0;
        each_vertex(blob, run, [&](std::uint64_t, double x, double y) {
            if (!any) {
                box[0] = box[1] = x;
                box[2] = box[3] = y;
                any = true;
            }
            box[0] = std::fmin(box[0], x);
            box[1] = std::fmax(box[1], x);
            box[2] = std::fmin(box[2], y);
            box[3] = std::fmax(box[3], y);
        }, index);
    });
    // Tested only now, as runs are visited before a later error or GeoPackage's empty flag is
    // known.
    if (*error != nullptr || layout.empty)
        return false;
    return any;
}

}  // namespace dravin::sqlite
