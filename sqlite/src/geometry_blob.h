// geometry_blob.h -- geometry blobs read and rewritten in place: GeoPackage
// (the "GP" header, an optional envelope, then WKB), SpatiaLite (its own
// header and MBR, compressed lines and rings, tiny points) and plain WKB,
// either byte order.  Nothing here knows SQLite or a grid: the blob's
// vertices come out as x and y arrays, and go back in.
#ifndef DRAVIN_SQLITE_GEOMETRY_BLOB_H
#define DRAVIN_SQLITE_GEOMETRY_BLOB_H

#include <cstddef>
#include <cstdint>

namespace dravin::sqlite {

enum class BlobKind { geopackage, spatialite, wkb };

// What walking a blob found.  error is null when the blob is well formed;
// otherwise a fixed text saying what is wrong.
struct BlobLayout {
    const char *error = nullptr;
    BlobKind kind = BlobKind::wkb;
    bool empty = false;          // no vertex: an EMPTY geometry
    std::uint64_t vertices = 0;  // x, y pairs
    // Where the stored box is, if any: GeoPackage's envelope (x min, x max,
    // y min, y max, then z and m ranges) or SpatiaLite's MBR (x min, y min,
    // x max, y max).
    std::size_t box_offset = 0;
    bool has_box = false;
    bool box_little_endian = true;
    // A blob that is one point (most rows of a layer of points): where its
    // x is, so that it is read and written without another walk; 0 for
    // any other blob.
    std::size_t point_offset = 0;
    bool point_little_endian = true;
};

// Takes the blob apart without writing: every count is checked against the
// bytes left before anything it counts is read.
BlobLayout read_layout(const unsigned char *blob, std::size_t size);

// The vertices' x and y, in blob order, into arrays of layout.vertices.
void read_vertices(const unsigned char *blob, std::size_t size, const BlobLayout &layout, double *x, double *y);

// Writes x and y back over the blob's vertices (a blob read_layout() took
// apart, the same size), then rebuilds the stored box from them.  A
// compressed SpatiaLite vertex keeps its float delta form: x and y are then
// updated to the values the blob now holds.  Returns null, or why the
// vertices cannot be written (the blob is then not whole).
const char *write_vertices(unsigned char *blob, std::size_t size, const BlobLayout &layout, double *x, double *y);

// The box of the vertices (x min, x max, y min, y max); false when there
// are none.
bool vertex_box(const double *x, const double *y, std::uint64_t n, double box[4]);

// The x and y extent of the blob's vertices (x min, x max, y min, y max),
// whatever box it stores; false for an empty geometry or a malformed blob
// (then *error says why).
bool blob_box(const unsigned char *blob, std::size_t size, double box[4], const char **error);

}  // namespace dravin::sqlite

#endif
