// blob_builder.h -- geometry blobs written byte by byte for the tests, in
// either byte order, remembering where each vertex's x and y went.
#ifndef DRAVIN_SQLITE_TESTS_BLOB_BUILDER_H
#define DRAVIN_SQLITE_TESTS_BLOB_BUILDER_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace blobs {

// Builds geometry blobs in several encodings for tests that must know where each coordinate lies.
// Bytes grows a buffer and keeps in xy the offset of each x that Wkb::vertex() writes. Wkb
// composes geometries out of such buffers, geopackage() puts a header before finished WKB, and
// spatialite() lays the vertices out anew in its own format. Buffers are joined with append(),
// which shifts the offsets, so xy stays right through nesting and wrapping.
struct Bytes {
    std::vector<unsigned char> data;
    std::vector<std::size_t> xy;  // offset of each vertex's x (y follows)

    void u8(unsigned v) { data.push_back(static_cast<unsigned char>(v)); }
    // The order comes from shifts, not from the host's memory: 4326 is 0x10E6, written E6 10 00 00
    // when little and 00 00 10 E6 when big.
    void u32(std::uint32_t v, bool little)
    {
        for (int i = 0; i < 4; i++)
            u8(little ? (v >> (8 * i)) & 0xFF : (v >> (8 * (3 - i))) & 0xFF);
    }
    void f64(double d, bool little)
    {
        std::uint64_t v;
        std::memcpy(&v, &d, 8);
        for (int i = 0; i < 8; i++)
            u8(static_cast<unsigned>(little ? (v >> (8 * i)) & 0xFF : (v >> (8 * (7 - i))) & 0xFF));
    }
    void append(const Bytes &other)
    {
        // Offsets are shifted before the data is inserted, while data.size() is still where the
        // other buffer will start: a point's x at 5, placed behind a 9-byte collection head, moves
        // to 14.
        for (std::size_t o : other.xy)
            xy.push_back(o + data.size());
        data.insert(data.end(), other.data.begin(), other.data.end());
    }
};

inline double read_f64(const unsigned char *p, bool little)
{
    std::uint64_t v = 0;
    for (int i = 0; i < 8; i++)
        v |= static_cast<std::uint64_t>(p[i]) << (8 * (little ? i : 7 - i));
    double d;
    std::memcpy(&d, &v, 8);
    return d;
}

struct Vertex {
    double x, y, z, m;
};

// ISO WKB.  dims: "", "Z", "M" or "ZM".
struct Wkb {
    bool little = true;
    std::string dims;

    int code() const { return dims == "Z" ? 1000 : dims == "M" ? 2000 : dims == "ZM" ? 3000 : 0; }

    void vertex(Bytes &b, const Vertex &v) const
    {
        b.xy.push_back(b.data.size());
        b.f64(v.x, little);
        b.f64(v.y, little);
        if (dims.find('Z') != std::string::npos)
            b.f64(v.z, little);
        if (dims.find('M') != std::string::npos)
            b.f64(v.m, little);
    }
    Bytes head(std::uint32_t type) const
    {
        Bytes b;
        b.u8(little ? 1 : 0);
        b.u32(type + static_cast<std::uint32_t>(code()), little);
        return b;
    }
    Bytes point(const Vertex &v) const
    {
        Bytes b = head(1);
        vertex(b, v);
        return b;
    }
    Bytes line(const std::vector<Vertex> &vs, std::uint32_t type = 2) const
    {
        Bytes b = head(type);
        b.u32(static_cast<std::uint32_t>(vs.size()), little);
        for (const Vertex &v : vs)
            vertex(b, v);
        return b;
    }
    Bytes polygon(const std::vector<std::vector<Vertex>> &rings) const
    {
        Bytes b = head(3);
        b.u32(static_cast<std::uint32_t>(rings.size()), little);
        for (const auto &ring : rings) {
            b.u32(static_cast<std::uint32_t>(ring.size()), little);
            for (const Vertex &v : ring)
                vertex(b, v);
        }
        return b;
    }
    Bytes collection(std::uint32_t type, const std::vector<Bytes> &parts) const
    {
        Bytes b = head(type);
        b.u32(static_cast<std::uint32_t>(parts.size()), little);
        for (const Bytes &p : parts)
            b.append(p);
        return b;
    }
};

// A GeoPackage blob: header (version 0, flags, SRID), envelope, then wkb.
// envelope: 0 none, 1 xy, 2 xyz, 3 xym, 4 xyzm (filled with zeros, to be
// rebuilt).
inline Bytes geopackage(const Bytes &wkb, int envelope, bool little, bool empty = false)
{
    static const int doubles[] = {0, 4, 6, 6, 8};
    Bytes b;
    b.u8('G');
    b.u8('P');
    b.u8(0);
    // Bit 0 is the header's byte order, bits 1 to 3 the envelope code, bit 4 the empty flag:
    // envelope 1, little, gives 0x03. The WKB inside states its own order.
    b.u8(static_cast<unsigned>((envelope << 1) | (little ? 1 : 0) | (empty ? 0x10 : 0)));
    b.u32(4326, little);
    // Doubles past the first four become 104, 105 and so on, so a writer that touches the z or m
    // range shows up.
    for (int i = 0; i < doubles[envelope]; i++)
        b.f64(i >= 4 ? 100.0 + i : 0.0, little);
    b.append(wkb);
    return b;
}

// SpatiaLite's blob of an uncompressed geometry: its class is the WKB type
// code, parts marked 0x69.
inline Bytes spatialite(const Wkb &w, std::uint32_t type, const std::vector<std::vector<Vertex>> &parts)
{
    Bytes b;
    b.u8(0);
    b.u8(w.little ? 1 : 0);
    b.u32(4326, w.little);
    for (int i = 0; i < 4; i++)
        b.f64(0, w.little);
    // The bytes so far are 1 + 1 + 4 + 32 = 38, so this mark falls at offset 38 and the class at
    // 39.
    b.u8(0x7C);
    b.u32(type + static_cast<std::uint32_t>(w.code()), w.little);
    // Writes what follows a class code. A polygon gets exactly one ring, and a point takes vs[0],
    // so its vs must not be empty.
    auto body = [&](std::uint32_t t, const std::vector<Vertex> &vs) {
        if (t == 1) {
            w.vertex(b, vs[0]);
            return;
        }
        if (t == 3)
            b.u32(1, w.little);
        b.u32(static_cast<std::uint32_t>(vs.size()), w.little);
        for (const Vertex &v : vs)
            w.vertex(b, v);
    };
    if (type <= 3) {
        body(type, parts[0]);
    } else {
        // Types 4, 5 and 6 have parts of type 1, 2 and 3; a collection is given lines.
        const std::uint32_t part_type = type == 7 ? 2 : type - 3;
        b.u32(static_cast<std::uint32_t>(parts.size()), w.little);
        for (const auto &p : parts) {
            b.u8(0x69);
            b.u32(part_type + static_cast<std::uint32_t>(w.code()), w.little);
            body(part_type, p);
        }
    }
    b.u8(0xFE);
    return b;
}

inline std::vector<unsigned char> hex(const char *text)
{
    std::vector<unsigned char> out;
    // An odd last digit is dropped, and a pair without a hex digit makes std::stoi throw.
    for (std::size_t i = 0; text[i] && text[i + 1]; i += 2)
        out.push_back(static_cast<unsigned char>(std::stoi(std::string(text + i, 2), nullptr, 16)));
    return out;
}

}  // namespace blobs

#endif
